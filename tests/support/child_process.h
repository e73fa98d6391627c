// Running part of a test in a forked child that cannot write a folder, as a read-only download
// folder or Data folder does, also when the tests run as root.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace vm::testing {

// Runs `body` in a child for which `readOnly` cannot be written: as root, which ignores
// permissions, the child becomes the unprivileged user 65534 and owns everything else of the
// test's folder. Returns the child's exit code (-1 when it did not exit).
inline int withReadOnlyFolder(const std::filesystem::path& testRoot,
                              const std::filesystem::path& readOnly,
                              const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(testRoot))
                ::lchown(entry.path().c_str(), 65534, 65534);
            ::chown(testRoot.c_str(), 65534, 65534);
            ::chown(readOnly.c_str(), 0, 0);
            ::chmod(readOnly.c_str(), 0755);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        } else {
            ::chmod(readOnly.c_str(), 0555);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(readOnly.c_str(), 0755);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` in a child whose files may not grow past `limit` bytes, as a full disk refuses
// them. With `killed` the first write past it kills the child (SIGXFSZ), as a crash or a power
// cut would; otherwise the write fails. Returns the child's wait status.
inline int withFileSizeLimit(rlim_t limit, bool killed, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        const struct rlimit r { limit, limit };
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace vm::testing
