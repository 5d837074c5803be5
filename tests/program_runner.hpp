// Runs one of the project's programs as a child process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.hpp"

namespace latfft::test {

// Runs `path` with no arguments; with `stdout_file` set, standard output goes
// there instead of being captured.
inline ChildResult run_program(const char* path, const char* stdout_file = nullptr)
{
    return run_in_child([&] {
        if (stdout_file != nullptr) {
            const int fd = open(stdout_file, O_WRONLY);
            dup2(fd, 1);
        }
        execl(path, path, static_cast<char*>(nullptr));
        std::_Exit(127);
    });
}

// Runs the program with standard output on /dev/full: it must say so on
// standard error, in one line naming itself, and end with status 1.
inline void expect_reports_unwritable_output(const char* path, const std::string& name)
{
    const ChildResult r = run_program(path, "/dev/full");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, name + ": cannot write standard output\n");
}

// Runs the program normally: exactly `expected` on standard output, nothing
// on standard error, status 0.
inline void expect_program_output(const char* path, const std::string& expected)
{
    const ChildResult r = run_program(path);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

}  // namespace latfft::test
