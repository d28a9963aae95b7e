#pragma once
// A real file system that runs out of space: a 64 KiB tmpfs mounted on a
// fresh directory for one test and unmounted with the object. Mounting needs
// root (CAP_SYS_ADMIN); where it is not allowed, mounted() is false and
// whyNot() says why, for the test to skip.
#include <string>
#include <vector>

namespace testsupport {

class TinyTmpfs {
public:
    TinyTmpfs();
    ~TinyTmpfs();
    TinyTmpfs(const TinyTmpfs&) = delete;
    TinyTmpfs& operator=(const TinyTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }

    std::string path(const std::string& name) const;
    // Takes all the space that is left with a filler file: the next byte
    // any file needs fails with ENOSPC. Throws when it does not fill up.
    void fill();
    // Names in the file system besides the filler, sorted.
    std::vector<std::string> entries() const;

private:
    std::string dir_;
    bool mounted_ = false;
    std::string whyNot_;
};

}  // namespace testsupport
