#include "imaging/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace imaging {

namespace {

constexpr std::size_t kBufferSize = 1u << 20;

std::string parentDirectory(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path, Sync sync) : path_(path), sync_(sync) {
    if (path.empty() || path.back() == '/') throw FileWriteError("cannot write '" + path + "': not a file name");
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw FileWriteError("cannot write '" + path + "': it is a directory");
    replacing_ = exists;

    const std::string prefix = parentDirectory(path) + "/." + baseName(path) + ".";
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = prefix + randomSuffix() + ".tmp";
        // 0666 under the umask, as a plain new file would get.
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            const int error = errno;
            tempPath_.clear();
            throw FileWriteError("cannot write '" + path + "': " + std::strerror(error));
        }
    }
    if (fd_ < 0) {
        tempPath_.clear();
        throw FileWriteError("cannot write '" + path + "': no free temporary name");
    }
    // A replaced file keeps its permissions.
    if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
    buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void AtomicFile::fail(const std::string& what, int error) {
    throw FileWriteError("cannot write '" + path_ + "': " + what + ": " + std::strerror(error));
}

void AtomicFile::flushBuffer() {
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    std::uint64_t offset = bufferStart_;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd_, p, left, static_cast<off_t>(offset));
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
    flushBuffer();
    pos_ = offset;
    bufferStart_ = offset;
}

void AtomicFile::commit() {
    if (committed_ || fd_ < 0) throw FileWriteError("cannot write '" + path_ + "': file is closed");
    flushBuffer();
    if ((sync_ == Sync::Always || replacing_) && ::fdatasync(fd_) != 0) fail("flush failed", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("close failed", errno);
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) fail("rename failed", errno);
    committed_ = true;
}

}  // namespace imaging
