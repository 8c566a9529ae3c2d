#include "platform/os/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>

namespace {

// The commands whose process group has not been seen empty yet, by the
// group's id (the shell's process id), with the shell's status once it ended.
struct Group {
    bool shellEnded = false;
    int status = 0;
};
std::mutex groupsLock;
std::map<PID, Group> groups;
bool ending = false;  // EndChildProcesses has begun: no new command starts

int StatusOf(int wait) {
    if (WIFEXITED(wait)) return WEXITSTATUS(wait);
    if (WIFSIGNALED(wait)) return 128 + WTERMSIG(wait);
    return 255;
}

// Reaps every ended process of the group that is this process's child: the
// shell, and what the shell left behind when it ended, which comes back here
// because this process is a child subreaper. Lock held.
void ReapGroup(PID pid, Group& group) {
    for (;;) {
        int wait = 0;
        const pid_t done = ::waitpid(-pid, &wait, WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        if (done == pid && (WIFEXITED(wait) || WIFSIGNALED(wait))) {
            group.shellEnded = true;
            group.status = StatusOf(wait);
        }
    }
}

// Whether any process of the group still exists (EPERM: one this process may
// not signal, which is there all the same). Lock held, after ReapGroup.
bool GroupLives(PID pid, const Group& group) {
    if (!group.shellEnded) return true;
    return ::kill(-pid, 0) == 0 || errno == EPERM;
}

}  // namespace

PID StartShellCommand(const char* shell, const std::string& commandLine, const std::vector<std::string>& environment,
                      int* error) {
    std::lock_guard lock(groupsLock);
    if (ending) {
        if (error) *error = ECANCELED;
        return 0;
    }
    // What the command leaves running when its shell ends is reparented to
    // this process rather than to init, so that it is reaped here: an init
    // that does not reap (a container's) would leave zombies, and a zombie
    // still counts as a member of the group. Set once, with the first command.
    static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)subreaper;

    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(commandLine.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The command must not read the program's terminal, nor hold the program's
    // descriptors (the display connection, device files) open after it ends.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The calling thread may block signals; the command starts clean.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, shell, &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        if (error) *error = result;
        return 0;
    }
    groups[PID(pid)] = Group{};
    return PID(pid);
}

int PollChild(PID pid) {
    std::lock_guard lock(groupsLock);
    auto it = groups.find(pid);
    if (it == groups.end()) return 255;  // not a command of ours (any more): nothing left to wait for
    ReapGroup(pid, it->second);
    if (GroupLives(pid, it->second)) return CHILD_RUNNING;
    const int status = it->second.status;
    groups.erase(it);
    return status;
}

void SignalChild(PID pid, bool kill) {
    std::lock_guard lock(groupsLock);
    // Only a group not yet seen empty: once it is, its id may name another.
    if (pid > 0 && groups.count(pid)) ::kill(-pid, kill ? SIGKILL : SIGTERM);
}

void EndChildProcesses(ULONG graceMs) {
    std::unique_lock lock(groupsLock);
    ending = true;
    if (groups.empty()) return;
    for (auto& [pid, group] : groups) ::kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    for (;;) {
        for (auto it = groups.begin(); it != groups.end();) {
            ReapGroup(it->first, it->second);
            it = GroupLives(it->first, it->second) ? std::next(it) : groups.erase(it);
        }
        if (groups.empty() || std::chrono::steady_clock::now() >= deadline) break;
        // A short pause between looks; this runs only at the end, with commands left.
        lock.unlock();
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        lock.lock();
    }
    for (auto& [pid, group] : groups) ::kill(-pid, SIGKILL);
}
