#include "imaging/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace imaging {

namespace {

constexpr std::size_t kBufferSize = 1u << 20;

std::atomic<std::uint64_t> flushCount{0};

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

[[noreturn]] void refuse(const std::string& path, int error) {
    throw FileWriteError("cannot write '" + path + "': " + std::strerror(error));
}

// The temporary name adds ".", ".", 16 hex digits and ".tmp" to the target's
// name; where that would pass the directory's limit on a name's length, only
// the start of the target's name is copied, ending between two characters.
constexpr std::size_t kTemporaryNameExtra = 22;

std::string temporaryPrefix(int directoryFd, const std::string& name) {
    long limit = ::fpathconf(directoryFd, _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    const std::size_t room = static_cast<std::size_t>(limit) > kTemporaryNameExtra
                                 ? static_cast<std::size_t>(limit) - kTemporaryNameExtra
                                 : 0;
    std::size_t keep = std::min(name.size(), room);
    // A UTF-8 continuation byte (10xxxxxx) after the cut means it splits a character.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + ".";
}

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// The file is written where a plain open for writing would write it: links
// followed, each judged in the directory that holds it.
void AtomicFile::locate(const std::string& path) {
    WriteTarget target = locateWriteTarget(path);
    directoryFd_ = target.directory.release();
    name_ = std::move(target.name);
    path_ = std::move(target.shown);
}

AtomicFile::AtomicFile(const std::string& path, Sync sync, Fallback fallback) : sync_(sync) {
    if (path.empty() || path.back() == '/') throw FileWriteError("cannot write '" + path + "': not a file name");
    locate(path);
    try {
        prepare(path, fallback);
    } catch (...) {
        discard();  // no destructor runs for a constructor that throws
        throw;
    }
}

void AtomicFile::prepare(const std::string& path, Fallback fallback) {
    struct stat existing {};
    const bool exists = ::fstatat(directoryFd_, name_.c_str(), &existing, 0) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw FileWriteError("cannot write '" + path + "': it is a directory");
    replacing_ = exists;
    regularTarget_ = !exists || S_ISREG(existing.st_mode);
    const bool inPlaceAllowed = fallback == Fallback::WriteInPlace;
    if (!regularTarget_ && !inPlaceAllowed)
        throw FileWriteError("cannot write '" + path + "': it is not a regular file");

    // An existing target must be writable as a plain open would find it, even
    // where the directory would let a rename replace it; the open changes
    // nothing yet. O_NONBLOCK keeps a FIFO without reader from blocking;
    // O_NOFOLLOW keeps a link put there since from being followed unjudged.
    int targetFd = -1;
    if (exists) {
        targetFd = ::openat(directoryFd_, name_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (targetFd < 0) refuse(path, errno);
        if (!inPlaceAllowed) {
            closeQuietly(targetFd);  // only the check: the rename replaces the file
        } else {
            const int flags = ::fcntl(targetFd, F_GETFL);
            if (flags == -1 || ::fcntl(targetFd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
                const int error = errno;
                ::close(targetFd);
                refuse(path, error);
            }
            if (!regularTarget_) {
                fd_ = targetFd;
                inPlace_ = true;
                return;
            }
        }
    }

    const std::string prefix = temporaryPrefix(directoryFd_, name_);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempName_ = prefix + randomSuffix() + ".tmp";
        // 0666 under the umask, as a plain new file would get.
        fd_ = ::openat(directoryFd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno == EEXIST) continue;
        const int error = errno;
        tempName_.clear();
        // The directory is closed to us but the file is not.
        if (targetFd >= 0 && (error == EACCES || error == EPERM)) {
            fd_ = targetFd;
            inPlace_ = true;
            return;
        }
        closeQuietly(targetFd);
        refuse(path, error);
    }
    closeQuietly(targetFd);
    if (fd_ < 0) {
        tempName_.clear();
        throw FileWriteError("cannot write '" + path + "': no free temporary name");
    }
    // A replaced file keeps its owner (where we may give it) and permissions,
    // so that a rewrite by another user does not lock its owner out.
    if (exists) {
        (void)::fchown(fd_, existing.st_uid, existing.st_gid);
        (void)::fchmod(fd_, existing.st_mode & 07777);
    }
    buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    closeQuietly(fd_);
    if (!committed_ && !tempName_.empty()) ::unlinkat(directoryFd_, tempName_.c_str(), 0);
    tempName_.clear();
    closeQuietly(directoryFd_);
}

std::uint64_t AtomicFile::diskFlushes() {
    return flushCount.load();
}

void AtomicFile::fail(const std::string& what, int error) {
    throw FileWriteError("cannot write '" + path_ + "': " + what + ": " + std::strerror(error));
}

void AtomicFile::flushBuffer() {
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    std::uint64_t offset = bufferStart_;
    while (left > 0) {
        // Devices and FIFOs have no offsets; only regular files are written at one.
        const ssize_t n = regularTarget_ ? ::pwrite(fd_, p, left, static_cast<off_t>(offset)) : ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write failed", errno);
        }
        if (n == 0) fail("write failed", EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    buffer_.clear();
    bufferStart_ = pos_;
}

void AtomicFile::write(const void* data, std::size_t size) {
    if (committed_ || fd_ < 0) throw FileWriteError("cannot write '" + path_ + "': file is closed");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (inPlace_) {
        if (size == 0) return;
        if (buffer_.size() < pos_ + size) buffer_.resize(pos_ + size);
        std::memcpy(buffer_.data() + pos_, bytes, size);
        pos_ += size;
        return;
    }
    while (size > 0) {
        if (buffer_.size() == kBufferSize) flushBuffer();
        const std::size_t take = std::min(size, kBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        pos_ += take;
    }
}

void AtomicFile::seek(std::uint64_t offset) {
    if (offset == pos_) return;
    if (inPlace_) {
        if (!regularTarget_) throw FileWriteError("cannot write '" + path_ + "': it cannot be written out of order");
        pos_ = offset;
        return;
    }
    flushBuffer();
    pos_ = offset;
    bufferStart_ = offset;
}

void AtomicFile::syncToDisk() {
    if (::fdatasync(fd_) != 0) fail("flush failed", errno);
    ++flushCount;
}

void AtomicFile::commit() {
    if (committed_ || fd_ < 0) throw FileWriteError("cannot write '" + path_ + "': file is closed");
    if (inPlace_) return commitInPlace();
    flushBuffer();
    if (sync_ == Sync::Always || replacing_) syncToDisk();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("close failed", errno);
    if (::renameat(directoryFd_, tempName_.c_str(), directoryFd_, name_.c_str()) != 0) fail("rename failed", errno);
    committed_ = true;
}

// The new content goes over the old from the start and the rest is cut off
// afterwards: where it is no longer than the old, it needs no new disk space,
// so a full disk does not stop it.
void AtomicFile::commitInPlace() {
    bufferStart_ = 0;
    const std::uint64_t size = buffer_.size();
    pos_ = size;
    flushBuffer();
    if (regularTarget_) {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail("truncate failed", errno);
        syncToDisk();  // the old content is gone once this is written
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("close failed", errno);
    committed_ = true;
}

}  // namespace imaging
