// A child process for one test: started by fork and exec with its standard output on a
// pipe, read line by line with a deadline, signalled, and waited for with a bound. A
// child still running when the object goes is killed (SIGKILL) and reaped, so no test
// leaves one behind or waits on one for ever.
//
// Everything the child needs is prepared before the fork; after it only exec runs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tessaro {

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    ChildProcess() = default;
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            WaitExit(std::chrono::seconds(10));
        }
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs argv[0] with the arguments and this process's environment plus the extra
    // "NAME=value" entries; false when the pipe or the fork failed. A test executable run
    // as a shard (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) does not pass its shard on: a
    // child that is a test executable runs every case its filter names.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> environment = extraEnvironment;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (entry.starts_with("GTEST_TOTAL_SHARDS=") || entry.starts_with("GTEST_SHARD_INDEX="))
                continue;
            environment.push_back(*e);
        }
        std::vector<std::string> arguments = args;
        std::vector<char*> argv, envp;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return false;
        pid_ = ::fork();
        if (pid_ < 0) {
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            return false;
        }
        if (pid_ == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
        return true;
    }

    // The next line of the child's output, waiting until the deadline; false at the
    // deadline or at the end of its output.
    bool ReadLine(std::string& line, Clock::time_point until) {
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 || out_ < 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) return false;
            char chunk[512];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, size_t(n));
        }
    }

    void Signal(int signal) {
        if (pid_ > 0 && !exited_) ::kill(pid_, signal);
    }

    // True once the child has ended (its wait status in Status()), polling until the bound.
    template <class Duration>
    bool WaitExit(Duration bound) {
        if (pid_ <= 0) return false;
        if (exited_) return true;
        const auto until = Clock::now() + bound;
        for (;;) {
            const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
            if (done == pid_ || (done < 0 && errno != EINTR)) {
                exited_ = true;
                return true;
            }
            if (Clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int Status() const { return status_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool exited_ = false;
    std::string buffer_;
};

// Waits at most `bound` for a child the test forked itself to end and reaps it; a child
// still running then is killed (SIGKILL) and reaped, and the answer is false (status
// untouched). True with the child's wait status.
inline bool WaitForkedChild(pid_t pid, std::chrono::milliseconds bound, int* status) {
    if (pid <= 0) return false;
    const auto until = ChildProcess::Clock::now() + bound;
    int got = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &got, WNOHANG);
        if (done == pid) {
            if (status) *status = got;
            return true;
        }
        if (done < 0 && errno != EINTR) return false;
        if (ChildProcess::Clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &got, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace tessaro
