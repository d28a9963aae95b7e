#pragma once
// Where a write of a path lands: the directory entry that a plain open for
// writing would replace, links followed as that open follows them. The
// picture writer writes there, and a batch asks whether it is one of its
// sources.
#include <stdexcept>
#include <string>

namespace imaging {

class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open descriptor, closed with the object unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    void reset(int fd);
    int get() const { return fd_; }
    int release();

private:
    int fd_;
};

// The directory part of a path ("." where it has no "/", "/" at the root)
// and its last name.
std::string parentDirectory(const std::string& path);
std::string lastPathName(const std::string& path);

// A directory held open (O_PATH, no right on the directory itself asked
// for), so that names in it are reached without a path; -1 with errno.
int openDirectory(int at, const std::string& directory);

struct WriteTarget {
    FileDescriptor directory;  // holds the entry
    std::string name;          // the entry's name there
    std::string shown;         // the file written, as a path for messages
};

// Follows links as a plain open for writing would: a dangling link gets the
// file it names, a relative link counts from the link's own directory, a
// chain ends after 40 links. In a sticky directory that anyone may write to
// (/tmp), each link is followed only when it belongs to the effective user
// or to the directory's owner (the kernel's fs.protected_symlinks rule, kept
// whatever that switch says). Throws FileWriteError ("cannot write '<path>':
// <reason>") where that open would fail or a link is refused.
WriteTarget locateWriteTarget(const std::string& path);

}  // namespace imaging
