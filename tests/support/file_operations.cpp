/*
 * Stands in for the C library's rename, unlink, link and related functions, so that calls to them
 * are counted before they go on to the real ones. A wrapper runs Count first, then calls through a
 * pointer that Real looks up once and a static keeps. Arming also sets the count back to zero, so
 * the n of a test is relative to the last call of KillBeforeFileOperation.
 */
#include "support/file_operations.h"

#include <dlfcn.h>
#include <signal.h>

#include <atomic>

namespace {

std::atomic<long> killAt{0};
std::atomic<long> seen{0};

void Count() {
    // The count goes up before the real call is made: with killAt at 3, two operations have been
    // passed on when the signal is raised and the third has not. SIGKILL cannot be caught, so no
    // destructor or exit handler runs and no stream buffer is flushed.
    const long n = ++seen;
    if (killAt.load() != 0 && n >= killAt.load()) ::raise(SIGKILL);
}

template <typename F>
F Real(const char* name) {
    // RTLD_NEXT starts the search after this object; a default lookup could find the wrapper
    // itself and recurse without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace vm::testing {

void KillBeforeFileOperation(long n) {
    seen = 0;
    killAt = n;
}

long FileOperationsSeen() {
    return seen.load();
}

}  // namespace vm::testing

// The program's own calls and those of the standard library and libzip all reach these.
extern "C" {

int rename(const char* from, const char* to) noexcept {
    Count();
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    Count();
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromDir, from, toDir, to);
}

int unlink(const char* name) noexcept {
    Count();
    static const auto real = Real<int (*)(const char*)>("unlink");
    return real(name);
}

int unlinkat(int dir, const char* name, int flags) noexcept {
    Count();
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    return real(dir, name, flags);
}

int remove(const char* name) noexcept {
    Count();
    static const auto real = Real<int (*)(const char*)>("remove");
    return real(name);
}

int rmdir(const char* name) noexcept {
    Count();
    static const auto real = Real<int (*)(const char*)>("rmdir");
    return real(name);
}

int link(const char* from, const char* to) noexcept {
    Count();
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    return real(from, to);
}

}  // extern "C"
