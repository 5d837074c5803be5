// Runs a piece of code in a forked child and captures what it writes to
// standard output and standard error, and how it ends.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define LATFFT_TEST_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LATFFT_TEST_HAS_LSAN 1
#endif
#endif
#ifdef LATFFT_TEST_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace latfft::test {

struct ChildResult {
    bool exited = false;  // ended by exit, not by a signal
    int status = -1;      // exit status when exited
    std::string out, err;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// `body` runs in the child; if it returns, the child exits with status 0.
// Leak detection is off in the child: a process that ends through a failure
// policy may legitimately leave blocks behind.
inline ChildResult run_in_child(const std::function<void()>& body)
{
    char out_path[] = "/tmp/latfft-out-XXXXXX";
    char err_path[] = "/tmp/latfft-err-XXXXXX";
    const int out_fd = mkstemp(out_path);
    const int err_fd = mkstemp(err_path);
    std::fflush(nullptr);
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = fork();
    if (pid == 0) {
#ifdef LATFFT_TEST_HAS_LSAN
        __lsan_disable();
#endif
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        body();
        std::exit(0);
    }
    ChildResult r;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.exited = WIFEXITED(wstatus);
    r.status = r.exited ? WEXITSTATUS(wstatus) : -1;
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    close(out_fd);
    close(err_fd);
    unlink(out_path);
    unlink(err_path);
    return r;
}

}  // namespace latfft::test
