#pragma once
// The first phase of a batch: find the files to convert below a source
// directory and create their mirrored directories below the target.
#include <optional>
#include <string>
#include <vector>

// One file of a batch.
struct BPicAttr {
    BPicAttr(std::string _picName, std::string _srcPic, std::string _tarPic)
        : picName(std::move(_picName)), srcPic(std::move(_srcPic)), tarPic(std::move(_tarPic)) {}

    std::string picName;  // the target file's name, shown by the ticker
    std::string srcPic;
    std::string tarPic;
};

// `_first` + "/" + `_second`, without a second "/" when `_first` ends in one.
std::string joinPath(const std::string& _first, const std::string& _second);

// `_path` made absolute, "." and ".." resolved and symbolic links resolved as
// far as it exists: the part that does not exist yet is joined on as written.
std::string realPath(const std::string& _path);

// What a path leads to (links followed), known by device and inode, not by
// the text of a path: a bind mount, a name in another letter case on a file
// system that ignores case, or a link give one file or directory several
// paths, even several real paths.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;

    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// None when nothing can be looked up at `_path` (it does not exist).
std::optional<FileIdentity> fileIdentity(const std::string& _path);

// Whether two directory texts name one directory: by identity where both
// exist, otherwise by their real paths.
bool sameDirectory(const std::string& _first, const std::string& _second);

// Walks `_srcDir` top-down (directory listing order, symbolic links to
// directories not entered, directories that cannot be listed skipped) for
// files whose names end in "." + `_srcExt`, case-sensitively. Each file's
// directory below `_srcDir` is mirrored below `_tarDir` and created there
// before the next file is looked at. Throws std::filesystem::filesystem_error
// when a mirrored directory cannot be created.
std::vector<BPicAttr> scanBatchPictures(const std::string& _srcDir, const std::string& _tarDir,
                                        const std::string& _srcExt, const std::string& _tarExt);
