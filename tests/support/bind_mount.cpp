#include "support/bind_mount.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "support/child_process.h"

namespace testsupport {

std::string withBindMount(const std::string& directory, const std::string& alsoAt,
                          const std::function<std::string()>& body) {
    return runInChild([&]() -> std::string {
        const auto failed = [](const char* step) { return kCannotMount + std::string(step) + ": " + std::strerror(errno); };
        if (::unshare(CLONE_NEWNS) != 0) return failed("unshare");
        // Nothing of this namespace may reach the one the tests run in.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("make / private");
        if (::mount(directory.c_str(), alsoAt.c_str(), nullptr, MS_BIND, nullptr) != 0) return failed("bind");
        return body();
    });
}

}  // namespace testsupport
