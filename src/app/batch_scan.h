#pragma once
// The first phase of a batch: find the files to convert below a source
// directory and create their mirrored directories below the target.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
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
// the text of a path: a bind mount or a link give one file or directory
// several paths, even several real paths. Both numbers count: two file
// systems reuse each other's inode numbers.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;

    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// None when nothing can be looked up at `_path` (it does not exist).
std::optional<FileIdentity> fileIdentity(const std::string& _path);

// Whether two directories are one. Identity decides where it matches; where
// it differs, a FUSE file system may still show one directory under two
// identities (a bindfs mirror; "Photos" and "photos" on an exFAT stick), so
// an empty file made in one and looked up in the other decides, and is
// removed at once. Unknown when neither takes a new file.
enum class DirectoryMatch { Same, Different, Unknown };

// `_first` and `_second` are directories held open (O_PATH will do); the
// probe goes into `_first` where it can, otherwise into `_second`.
DirectoryMatch compareDirectories(int _first, int _second);

// Whether two directory texts name one directory: compareDirectories where
// both exist (Unknown counts as different: the batch checks every target
// itself), otherwise by their real paths.
bool sameDirectory(const std::string& _first, const std::string& _second);

// The batch's own source files, to tell whether a target would replace one.
// A target replaces the directory entry its path ends at (links followed as
// the write follows them); that entry is a source when its directory is a
// source's directory (compareDirectories; Unknown counts as the same) and
// that directory's own lookup of the target's name finds an entry there: the
// source itself or, on a file system that ignores letter case, the source
// whose name differs only in case. Another name for the
// source's inode elsewhere (a hard link in a copy made with `cp -al`) is no
// source: the rename replaces that name only. A target that does not exist
// is none either.
class BatchSources {
public:
    explicit BatchSources(const std::vector<BPicAttr>& _items);

    // CannotTell: a directory that holds a source of the target's name cannot
    // be compared with the target's (see compareDirectories) or opened.
    enum class Verdict { NotASource, Source, CannotTell };
    Verdict check(const std::string& _target);

private:
    struct Source {
        std::size_t dir;  // index into dirs_
        long long size;
    };

    std::vector<std::string> dirs_;
    // By name in a form that no letter case or Unicode normalization tells apart.
    std::unordered_map<std::string, std::vector<Source>> byName_;
    // Per source directory, whether it is the target directory looked at last.
    std::optional<FileIdentity> cachedTarget_;
    std::unordered_map<std::size_t, DirectoryMatch> matches_;
};

// Walks `_srcDir` top-down (directory listing order, symbolic links to
// directories not entered, directories that cannot be listed skipped) for
// files whose names end in "." + `_srcExt`, case-sensitively. Each file's
// directory below `_srcDir` is mirrored below `_tarDir` and created there
// before the next file is looked at. Throws std::filesystem::filesystem_error
// when a mirrored directory cannot be created.
std::vector<BPicAttr> scanBatchPictures(const std::string& _srcDir, const std::string& _tarDir,
                                        const std::string& _srcExt, const std::string& _tarExt);
