/* The floor of an idle refresh for bench/footprint.py: the wake-ups of the
 * program's refresh with no work in them. One thread sleeps in poll for the
 * refresh period, wakes a worker through a condition variable and sleeps
 * again until the worker answers on an eventfd, as the user-interface and
 * monitor threads do every refresh. What this costs on a machine is what any
 * program with that refresh pays before it reads or draws anything.
 * Usage: wake_floor [PERIOD_MS]   (2000 by default; runs until killed) */
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t asked = PTHREAD_COND_INITIALIZER;
static int requests;
static int answer;

static void* worker(void* unused) {
    (void)unused;
    for (;;) {
        pthread_mutex_lock(&lock);
        while (requests == 0) pthread_cond_wait(&asked, &lock);
        --requests;
        pthread_mutex_unlock(&lock);
        uint64_t one = 1;
        if (write(answer, &one, sizeof one) != sizeof one) abort();
    }
    return NULL;
}

int main(int argc, char** argv) {
    int period = argc > 1 ? atoi(argv[1]) : 2000;
    answer = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pthread_t thread;
    if (answer < 0 || pthread_create(&thread, NULL, worker, NULL) != 0) return 1;
    for (;;) {
        struct pollfd p = {answer, POLLIN, 0};
        poll(&p, 1, period); /* the refresh tick */
        pthread_mutex_lock(&lock);
        ++requests;
        pthread_mutex_unlock(&lock);
        pthread_cond_signal(&asked);
        p.revents = 0;
        poll(&p, 1, -1); /* the worker's answer */
        uint64_t count;
        if (read(answer, &count, sizeof count) < 0) count = 0;
    }
}
