/* Start-up milestones of a program, for bench/footprint.py.
 *
 * Built twice: with -DLAUNCHER it is a launcher that notes the time and then
 * executes the program; without, a preloaded library (LD_PRELOAD) that notes
 * when the libraries are loaded (its constructor runs once every library is
 * loaded and relocated), when the first XOpenDisplay returns, when the first
 * FreeType face is open (fonts found and ready) and every window map with
 * its window. Lines "NAME NANOSECONDS [WINDOW]" (CLOCK_MONOTONIC) go to the
 * file BENCH_MILESTONES; the launcher preloads the library named by
 * BENCH_PRELOAD into the program it starts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void note(const char* name, unsigned long window) {
    const char* path = getenv("BENCH_MILESTONES");
    if (!path) return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    FILE* f = fopen(path, "a");
    if (!f) return;
    fprintf(f, "%s %lld %lu\n", name, (long long)t.tv_sec * 1000000000LL + t.tv_nsec, window);
    fclose(f);
}

#ifdef LAUNCHER
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    /* The library is preloaded into the program only, not into this launcher. */
    const char* preload = getenv("BENCH_PRELOAD");
    if (preload) setenv("LD_PRELOAD", preload, 1);
    note("exec", 0);
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}
#else
__attribute__((constructor)) static void loaded(void) { note("libraries", 0); }

static int displayNoted, fontNoted;

void* XOpenDisplay(const char* name) {
    static void* (*real)(const char*) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "XOpenDisplay");
    void* d = real(name);
    if (!displayNoted++) note("display", 0);
    return d;
}

int FT_New_Face(void* library, const char* path, long index, void** face) {
    static int (*real)(void*, const char*, long, void**) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "FT_New_Face");
    int rc = real(library, path, index, face);
    if (!fontNoted++) note("fonts", 0);
    return rc;
}

int XMapWindow(void* d, unsigned long w) {
    static int (*real)(void*, unsigned long) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "XMapWindow");
    note("map", w);
    return real(d, w);
}

int XMapRaised(void* d, unsigned long w) {
    static int (*real)(void*, unsigned long) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "XMapRaised");
    note("map", w);
    return real(d, w);
}
#endif
