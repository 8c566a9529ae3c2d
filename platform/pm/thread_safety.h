// Capability annotations for clang's thread-safety analysis (-Wthread-safety):
// which lock guards a piece of state, and which locks a function needs held or
// not held when it is called. They expand to nothing on other compilers.
#pragma once

#if defined(__clang__)
#define TS_ATTRIBUTE(x) __attribute__((x))
#else
#define TS_ATTRIBUTE(x)
#endif

// A type that is a lock.
#define CAPABILITY(name) TS_ATTRIBUTE(capability(name))
// A type whose objects hold a lock for their lifetime (and may release and
// take it again in between).
#define SCOPED_CAPABILITY TS_ATTRIBUTE(scoped_lockable)
// State read and written only with the lock held.
#define GUARDED_BY(lock) TS_ATTRIBUTE(guarded_by(lock))
// A pointer whose target is read and written only with the lock held.
#define PT_GUARDED_BY(lock) TS_ATTRIBUTE(pt_guarded_by(lock))
// The caller holds the lock(s) on entry, and still on return.
#define REQUIRES(...) TS_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The caller does not hold the lock(s).
#define EXCLUDES(...) TS_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// The function takes, or releases, the lock(s) (the object itself when none).
#define ACQUIRE(...) TS_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TS_ATTRIBUTE(release_capability(__VA_ARGS__))
// The function returns a reference to the lock.
#define RETURN_CAPABILITY(lock) TS_ATTRIBUTE(lock_returned(lock))
// The function's body is not analysed (the lock's own implementation).
#define NO_THREAD_SAFETY_ANALYSIS TS_ATTRIBUTE(no_thread_safety_analysis)

#include <mutex>

namespace pm {

// A lock of its own (not the window table's) that the analysis knows, with
// the guard that holds it for a scope; std::mutex carries no annotations.
class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }

private:
    std::mutex m_;
};

class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~MutexLock() RELEASE() { m_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_;
};

}  // namespace pm
