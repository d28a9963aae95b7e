/*
 * Finds the directory entry that a write to a path lands on by walking links one at a time, each
 * step relative to a directory held open in a FileDescriptor, so the checks and the later write
 * name the same entries. locateWriteTarget drives the walk with parentDirectory, lastPathName and
 * openDirectory, and refuse ends it with a FileWriteError.
 */
#include "imaging/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace imaging {

namespace {

// As many links as a plain open follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// The message uses the code passed in, which can differ from the current errno, as with ELOOP or
// EISDIR.
[[noreturn]] void refuse(const std::string& path, int error) {
    throw FileWriteError("cannot write '" + path + "': " + std::strerror(error));
}

// A link in a shared sticky directory may have been planted by another user
// to make us write over a file of ours.
bool mayFollow(int directoryFd, const struct stat& link) {
    struct stat directory {};
    // A directory that cannot be examined refuses the link.
    if (::fstat(directoryFd, &directory) != 0) return false;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    // Both bits are needed: a 1777 directory has them, so the owner test applies; a 0755 one lacks
    // them, and its links are followed.
    if ((directory.st_mode & kShared) != kShared) return true;
    return link.st_uid == ::geteuid() || link.st_uid == directory.st_uid;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // A move onto itself leaves the descriptor open; otherwise the current one is closed and the
    // other is left at -1.
    if (this != &other) reset(other.release());
    return *this;
}

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int FileDescriptor::release() { return std::exchange(fd_, -1); }

std::string parentDirectory(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastPathName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int openDirectory(int at, const std::string& directory) {
    return ::openat(at, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

WriteTarget locateWriteTarget(const std::string& path) {
    WriteTarget target{FileDescriptor(openDirectory(AT_FDCWD, parentDirectory(path))), lastPathName(path), path};
    if (target.directory.get() < 0) refuse(path, errno);
    for (int followed = 0;; ++followed) {
        struct stat link {};
        // A failed stat, a missing entry included, also ends the walk: the open then creates that
        // name or fails on it.
        if (::fstatat(target.directory.get(), target.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode))
            return target;
        // followed counts the links already passed, so the 41st link in a chain is refused.
        if (followed == kMaxLinks) refuse(path, ELOOP);
        if (!mayFollow(target.directory.get(), link)) refuse(path, EACCES);
        char buffer[PATH_MAX];
        const ssize_t n = ::readlinkat(target.directory.get(), target.name.c_str(), buffer, sizeof buffer);
        if (n < 0) refuse(path, errno);
        // readlinkat adds no terminator, and a full buffer may hold a cut-off target.
        if (n == 0 || static_cast<std::size_t>(n) == sizeof buffer) refuse(path, ENAMETOOLONG);
        const std::string next(buffer, static_cast<std::size_t>(n));
        // Only a directory can be opened through a name that ends in "/".
        if (next.back() == '/') refuse(path, EISDIR);
        // "out/a.png" linking to "../b.png" shows as "out/../b.png".
        target.shown = next.front() == '/' ? next : parentDirectory(target.shown) + "/" + next;
        target.name = lastPathName(next);
        if (next.find('/') == std::string::npos) continue;  // beside the link
        // openat ignores the held directory when next is absolute.
        const int nextDirectory = openDirectory(target.directory.get(), parentDirectory(next));
        if (nextDirectory < 0) refuse(path, errno);
        target.directory.reset(nextDirectory);
    }
}

}  // namespace imaging
