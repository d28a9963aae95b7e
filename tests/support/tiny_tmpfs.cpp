/*
 * Mounts a 64 KiB tmpfs in a fresh directory, fills it to the last byte on request and lists what
 * tests wrote there. Setup failures are recorded in whyNot_ instead of thrown. The destructor
 * undoes only the steps that succeeded.
 */
#include "support/tiny_tmpfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

const char* const kFiller = ".filler";

}  // namespace

TinyTmpfs::TinyTmpfs() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's in pattern in place.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tiny-tmpfs-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        whyNot_ = std::string("cannot make a directory to mount on: ") + std::strerror(errno);
        return;
    }
    dir_ = pattern;
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k,mode=0755") != 0) {
        whyNot_ = std::string("mounting a tmpfs is not allowed here (needs root): ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TinyTmpfs::~TinyTmpfs() {
    // MNT_DETACH unmounts even while a file inside is still open. rmdir runs only when mkdtemp
    // made the directory.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (!dir_.empty()) ::rmdir(dir_.c_str());
}

std::string TinyTmpfs::path(const std::string& name) const {
    return dir_ + "/" + name;
}

void TinyTmpfs::fill() {
    const int fd = ::open(path(kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(std::string("cannot make the filler: ") + std::strerror(errno));
    // Large writes first, then single bytes to take the last partial page.
    const std::string block(4096, 'f');
    int error = 0;
    // The first pass writes 4096-byte blocks until a write fails, and the second writes single
    // bytes from the same buffer, so space left below one block is also taken. error keeps the
    // errno of the last failure.
    for (const std::size_t size : {block.size(), std::size_t{1}}) {
        for (;;) {
            if (::write(fd, block.data(), size) < 0) {
                error = errno;
                break;
            }
        }
    }
    ::close(fd);
    if (error != ENOSPC) throw std::runtime_error(std::string("the filler stopped with: ") + std::strerror(error));
}

std::vector<std::string> TinyTmpfs::entries() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(dir_.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The filler is hidden, so a test sees only the files that the code under test made.
        if (name != "." && name != ".." && name != kFiller) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
