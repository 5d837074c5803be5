// Runs one of the project's programs as a child process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace latfft::test
