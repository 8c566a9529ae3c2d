"""Broken lock rules fail a clang build with -Wthread-safety -Werror; kept
ones compile, and the annotations are nothing to other compilers."""

import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import unittest

SOURCE = pathlib.Path(os.environ["TORVIS_SOURCE_DIR"])
WORK = pathlib.Path(os.environ["TORVIS_WORK_DIR"])
CLANGXX = os.environ["TORVIS_CLANGXX"]
CXX = os.environ.get("TORVIS_CXX", "")

HEAD = '#include "platform/pm/core.h"\nusing namespace pm::core;\n'

# (name, body after HEAD, the error's words, or None where it compiles)
CASES = [
    ("find_unlocked", "Window* F(HWND h) { return Find(h); }\n",
     "calling function 'Find' requires holding mutex 'Lock()'"),
    ("find_locked", "Window* F(HWND h) { Guard lk(Lock()); return Find(h); }\n", None),
    ("find_after_unlock", "Window* F(HWND h) { Guard lk(Lock()); lk.unlock(); return Find(h); }\n",
     "requires holding mutex 'Lock()'"),
    ("relocked", "Window* F(HWND h) { Guard lk(Lock()); lk.unlock(); lk.lock(); return Find(h); }\n", None),
    ("proc_called_locked", "void F(HWND h) { Guard lk(Lock()); CallProc(h, 0, 0, 0); }\n",
     "cannot call function 'CallProc' while mutex 'Lock()' is held"),
    ("proc_called_unlocked", "void F(HWND h) { { Guard lk(Lock()); Find(h); } CallProc(h, 0, 0, 0); }\n", None),
    ("released_guard_used", "void F(Guard& lk, HWND h) REQUIRES(Lock()) { lk.Release(); Find(h); lk.Reacquire(); }\n",
     "requires holding mutex 'Lock()'"),
    ("released_guard_kept", "void F(Guard& lk, HWND h) REQUIRES(Lock()) { lk.Release(); CallProc(h, 0, 0, 0);"
     " lk.Reacquire(); Find(h); }\n", None),
    ("guard_not_given_back", "void F(Guard& lk) REQUIRES(Lock()) { lk.Release(); }\n",
     "expecting mutex 'Lock()' to be held at the end of function"),
    ("guarded_field", "struct S { TableLock& l; int n GUARDED_BY(l) = 0; };\nint F(S& s) { return s.n; }\n",
     "reading variable 'n' requires holding mutex 's.l'"),
    ("locked_helper_unlocked", "void G() REQUIRES(Lock());\nvoid F() { G(); }\n", "requires holding mutex 'Lock()'"),
    # The records the lock guards: a window's fields, a thread's queues, a
    # send's answer, a timer.
    ("window_field_unlocked", "std::string F(const Window& w) { return w.text; }\n",
     "reading variable 'text' requires holding mutex 'Lock()'"),
    ("window_field_locked", "std::string F(HWND h) { Guard lk(Lock()); Window* w = Find(h);"
     " return w ? w->text : std::string(); }\n", None),
    ("window_kept_past_its_guard", "void F(HWND h) { Guard lk(Lock()); Window* w = Find(h); lk.unlock();"
     " if (w) w->style = 0; }\n", "writing variable 'style' requires holding mutex 'Lock()' exclusively"),
    ("thread_queue_unlocked", "bool F() { return CurrentThread()->posted.empty(); }\n",
     "reading variable 'posted' requires holding mutex 'Lock()'"),
    ("own_thread_field_free", "int F() { return CurrentThread()->nesting; }\n", None),
    ("send_answer_unlocked", "bool F(const SendRecord& r) { return r.done; }\n",
     "reading variable 'done' requires holding mutex 'Lock()'"),
    ("send_request_free", "ULONG F(const SendRecord& r) { return r.msg; }\n", None),
    ("timer_unlocked", "void F(Timer& t) { t.due = Clock::time_point(); }\n",
     "writing variable 'due' requires holding mutex 'Lock()' exclusively"),
    ("lambda_without_the_rule", "void F(ThreadState& ts) REQUIRES(Lock()) {\n"
     "  auto n = [](const Timer& t) { return t.id; };\n  for (const Timer& t : ts.timers) n(t);\n}\n",
     "reading variable 'id' requires holding mutex 'Lock()'"),
    ("display_thread_set_unlocked", "void F() { SetDisplayThread(nullptr); }\n",
     "calling function 'SetDisplayThread' requires holding mutex 'Lock()'"),
    # A lock of its own (pm::Mutex) with its scoped guard.
    ("own_mutex_unlocked", "struct S { pm::Mutex m; int n GUARDED_BY(m) = 0; };\nint F(S& s) { return s.n; }\n",
     "reading variable 'n' requires holding mutex 's.m'"),
    ("own_mutex_locked", "struct S { pm::Mutex m; int n GUARDED_BY(m) = 0; };\n"
     "int F(S& s) { pm::MutexLock g(s.m); return s.n; }\n", None),
]


def compile_case(compiler, path, extra):
    argv = [compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-I", str(SOURCE)] + extra
    return subprocess.run(argv + [str(path)], capture_output=True, text=True, timeout=60)


class LockRulesTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        WORK.mkdir(parents=True)
        self.addCleanup(shutil.rmtree, WORK, True)

    def write(self, name, body):
        path = WORK / (name + ".cpp")
        path.write_text(HEAD + body)
        return path

    def compile_all(self, compiler, extra):
        # A few compilers at a time: each case is a whole translation unit of
        # the window system's core headers.
        paths = {name: self.write(name, body) for name, body, _ in CASES}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = {name: pool.submit(compile_case, compiler, path, extra) for name, path in paths.items()}
            return {name: run.result() for name, run in runs.items()}

    def test_clang_refuses_each_broken_rule(self):
        results = self.compile_all(CLANGXX, ["-Wthread-safety"])
        for name, body, error in CASES:
            with self.subTest(case=name):
                r = results[name]
                if error is None:
                    self.assertEqual(r.returncode, 0, r.stderr)
                else:
                    self.assertNotEqual(r.returncode, 0, "compiled: " + body)
                    self.assertIn(error, r.stderr)
                    self.assertIn("-Wthread-safety", r.stderr)

    def test_without_the_analysis_every_case_compiles(self):
        # The annotations change nothing else: what the analysis refuses is
        # otherwise valid code, for clang and for the project's compiler.
        compilers = [CLANGXX] + ([CXX] if CXX and os.path.basename(CXX) != os.path.basename(CLANGXX) else [])
        for compiler in compilers:
            results = self.compile_all(compiler, [])
            for name, _, _ in CASES:
                with self.subTest(compiler=compiler, case=name):
                    r = results[name]
                    self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
