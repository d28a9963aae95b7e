/*
 * Runs parts of a test in forked children, for effects that must not reach the test process.
 * runInChild runs a body in the child and carries its returned text back over a pipe.
 * limitFileSize, limitAddressSpace and dropRoot change the calling process and are meant to be
 * called inside such a body. runUnprivileged runs dropRoot and then the body in one child.
 */
#include "support/child_process.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace testsupport {

std::string runInChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    // In the child, exceptions are caught and turned into answer text, so a throwing body reports
    // what it threw instead of terminating the child with no answer.
    if (pid == 0) {
        ::close(pipeEnds[0]);
        std::string answer;
        try {
            answer = body();
        } catch (const std::exception& e) {
            answer = std::string("exception: ") + e.what();
        } catch (...) {
            answer = "unknown exception";
        }
        // A marker first, so an empty answer differs from no answer.
        answer.insert(0, 1, '=');
        const char* p = answer.data();
        std::size_t left = answer.size();
        // A short write continues from where it stopped; a failing write ends the loop with only
        // part of the answer sent.
        while (left > 0) {
            const ssize_t n = ::write(pipeEnds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no exit handlers: they belong to the parent
    }
    ::close(pipeEnds[1]);
    std::string answer;
    char chunk[512];
    // Reads until end of file, which comes only when every write end is closed, including copies
    // held by processes the body started.
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by signal takes precedence. An answer without the leading '=' gives "child gave no
    // answer", for example when the child died before writing, or when the body called exit
    // itself.
    if (WIFSIGNALED(status)) return "child died of signal " + std::to_string(WTERMSIG(status));
    if (answer.empty() || answer[0] != '=') return "child gave no answer";
    return answer.substr(1);
}

std::string limitFileSize(unsigned long bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both set to `bytes`, so an unprivileged child cannot raise the
    // limit again.
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
    return std::string();
}

std::string limitAddressSpace(unsigned long extra) {
    unsigned long pages = 0;  // the first field of statm: the address space mapped now
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm) std::fclose(statm);
    if (!read) return "cannot read /proc/self/statm";
    // Current mapping plus the allowance. For example, 5000 pages of 4096 bytes plus an extra of
    // 1048576 gives a limit of 21528576 bytes.
    const unsigned long bytes = pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + extra;
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
    return std::string();
}

bool addressSpaceCanBeLimited() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

std::string dropRoot() {
    // A caller that is not root needs no change and gets success.
    if (::geteuid() != 0) return std::string();
    constexpr uid_t kNobody = 65534;
    // The order is required: supplementary groups and the group id can only be changed while still
    // root, so setuid comes last.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        return std::string("cannot drop root: ") + std::strerror(errno);
    return std::string();
}

std::string runUnprivileged(const std::function<std::string()>& body) {
    return runInChild([&] {
        const std::string dropped = dropRoot();
        return dropped.empty() ? body() : dropped;
    });
}

}  // namespace testsupport
