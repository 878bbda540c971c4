#pragma once
// The program as a child process the test can watch, signal and time out:
// runs that must not hang, signals sent in the middle of a run, standard
// output on a full device or a closed pipe.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "scenario.hpp"

namespace vq::testing {

// The peak resident memory of the largest child ended so far, in KiB: the
// memory a run of the program took, measured from outside it.
inline long largest_child_kib()
{
    struct rusage u {};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss;
}

struct Child {
    pid_t pid = -1;
    fs::path out, err;
};

// Starts the program in `dir` with `args`. Standard output goes to the file
// `stdout_path` (dir/stdout.txt when empty) or, with stdout_fd >= 0, to that
// descriptor; standard error to dir/stderr.txt.
inline Child start_program(const fs::path &dir, const std::vector<std::string> &args = {}, int stdout_fd = -1,
                           const fs::path &stdout_path = {})
{
    Child c;
    c.out = stdout_path.empty() ? dir / "stdout.txt" : stdout_path;
    c.err = dir / "stderr.txt";
    std::vector<std::string> argv_text{VQ_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string d = dir.string(), o = c.out.string(), e = c.err.string();
    c.pid = ::fork();
    if (c.pid == 0) {
        // only calls that are safe between fork and exec
        if (::chdir(d.c_str()) != 0) ::_exit(126);
        const int out = stdout_fd >= 0 ? stdout_fd : ::open(o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return c;
}

// Waits for the child, killing it after `timeout`; status -1 for a child
// killed by the timeout or any signal, its exit status otherwise.
inline RunResult finish_program(const Child &c, std::chrono::seconds timeout = std::chrono::seconds(120))
{
    RunResult r;
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(c.pid, &status, WNOHANG);
        if (w == c.pid) break;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, &status, 0);
            r.err = "(killed after the timeout) ";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fs::is_regular_file(c.out)) r.out = read_file(c.out); // not /dev/full
    r.err += read_file(c.err);
    return r;
}

inline RunResult run_with_timeout(const fs::path &dir, const std::vector<std::string> &args = {},
                                  std::chrono::seconds timeout = std::chrono::seconds(120))
{
    const Child c = start_program(dir, args);
    RunResult r = finish_program(c, timeout);
    fs::remove(c.out);
    fs::remove(c.err);
    return r;
}

// Waits until `p` exists (true) or the child has ended or 60 s have passed
// (false).
inline bool wait_for_file(const Child &c, const fs::path &p)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(p)) return true;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == c.pid)
            return fs::exists(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace vq::testing
