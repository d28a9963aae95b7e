#include "app/batch_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "imaging/text_case.h"
#include "imaging/write_target.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> subDirs;  // to be entered: no symbolic links
};

// False when the directory cannot be listed to its end; it is then skipped.
bool listDirectory(const std::string& dir, Listing& out) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(dir), ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        // Like a listing that follows links to tell directories from files:
        // a link to a directory is a directory name, but is not entered.
        if (it->is_directory(kindError)) {
            if (!it->is_symlink(kindError)) out.subDirs.push_back(name);
        } else {
            out.files.push_back(name);
        }
    }
    return !ec;
}


// The name without its extension; dots at the very start begin none, so
// ".jpg" stays ".jpg".
std::string baseNameOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t firstOther = name.find_first_not_of('.');
    if (dot == std::string::npos || firstOther == std::string::npos || dot < firstOther) return name;
    return name.substr(0, dot);
}

FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

// As many links as a plain open follows.
constexpr int kMaxLinks = 40;

std::string readLink(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return std::string();
    return std::string(target, static_cast<std::size_t>(n));
}

// The same for a source, as the text of its directory; false where it cannot
// be read either.
bool locateSource(const std::string& path, std::string& directory, std::string& name) {
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        if (followed == kMaxLinks) return false;
        const std::string next = readLink(current);
        if (next.empty()) return false;
        current = next.front() == '/' ? next : imaging::parentDirectory(current) + "/" + next;
    }
    directory = imaging::parentDirectory(current);
    name = imaging::lastPathName(current);
    return !name.empty();
}

// Names that a file system ignoring letter case, or one that normalizes
// Unicode, may take for one get one key; more alike is only more to check.
std::string nameKey(const std::string& name) {
    // Plain ASCII, the usual case, comes out of the Unicode steps in lower case.
    bool ascii = true;
    for (const char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return imaging::asciiLower(name);
    return QString::fromStdString(name)
        .normalized(QString::NormalizationForm_KC)
        .toUpper()
        .toCaseFolded()
        .toStdString();
}

// An empty file of a name no one else uses, made in a directory on the first
// question and removed with the object.
class DirectoryProbe {
public:
    explicit DirectoryProbe(int directory) : directory_(directory) {}
    ~DirectoryProbe() {
        if (made_) ::unlinkat(directory_, name_.c_str(), 0);
    }
    DirectoryProbe(const DirectoryProbe&) = delete;
    DirectoryProbe& operator=(const DirectoryProbe&) = delete;

    // Same when the file shows in `other`; Unknown when it cannot be made
    // or looked up.
    DirectoryMatch showsIn(int other) {
        if (!made_ && !failed_) make();
        if (!made_) return DirectoryMatch::Unknown;
        struct stat info {};
        if (::fstatat(other, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return DirectoryMatch::Same;
        return errno == ENOENT ? DirectoryMatch::Different : DirectoryMatch::Unknown;
    }

private:
    void make() {
        static thread_local std::mt19937_64 generator{std::random_device{}()};
        for (int attempt = 0; attempt < 16; ++attempt) {
            char suffix[40];
            std::snprintf(suffix, sizeof suffix, "%ld-%016llx", static_cast<long>(::getpid()),
                          static_cast<unsigned long long>(generator()));
            name_ = std::string(".picconvert-probe-") + suffix;
            const int fd = ::openat(directory_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    0600);
            if (fd >= 0) {
                ::close(fd);
                made_ = true;
                return;
            }
            if (errno != EEXIST) break;
        }
        failed_ = true;
    }

    int directory_;
    std::string name_;
    bool made_ = false;
    bool failed_ = false;
};

// More sources of one name than this are narrowed to those of the target's
// size before their directories are compared: a tree of many folders that
// each hold a "cover.jpg" would otherwise compare every pair of folders.
constexpr std::size_t kNamesComparedAlone = 16;

}  // namespace

std::string joinPath(const std::string& _first, const std::string& _second) {
    if (!_first.empty() && _first.back() == '/') return _first + _second;
    return _first + "/" + _second;
}

std::string realPath(const std::string& _path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(_path), ec);
    if (ec) return fs::path(_path).lexically_normal().string();
    const fs::path real = fs::weakly_canonical(absolute, ec);
    return (ec ? absolute.lexically_normal() : real).string();
}

std::optional<FileIdentity> fileIdentity(const std::string& _path) {
    struct stat info {};
    if (_path.empty() || ::stat(_path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

DirectoryMatch compareDirectories(int _first, int _second) {
    struct stat first {};
    struct stat second {};
    if (::fstat(_first, &first) != 0 || ::fstat(_second, &second) != 0) return DirectoryMatch::Unknown;
    if (identityOf(first) == identityOf(second)) return DirectoryMatch::Same;
    const DirectoryMatch seen = DirectoryProbe(_first).showsIn(_second);
    if (seen != DirectoryMatch::Unknown) return seen;
    return DirectoryProbe(_second).showsIn(_first);
}

bool sameDirectory(const std::string& _first, const std::string& _second) {
    const imaging::FileDescriptor firstDirectory(imaging::openDirectory(AT_FDCWD, _first));
    const imaging::FileDescriptor secondDirectory(imaging::openDirectory(AT_FDCWD, _second));
    if (firstDirectory.get() >= 0 && secondDirectory.get() >= 0)
        return compareDirectories(firstDirectory.get(), secondDirectory.get()) == DirectoryMatch::Same;
    const std::optional<FileIdentity> first = fileIdentity(_first);
    const std::optional<FileIdentity> second = fileIdentity(_second);
    if (first && second) return *first == *second;
    // What does not exist yet can only be told by its text; a trailing "/" changes nothing.
    const auto text = [](const std::string& path) {
        std::string real = realPath(path);
        while (real.size() > 1 && real.back() == '/') real.pop_back();
        return real;
    };
    return text(_first) == text(_second);
}

BatchSources::BatchSources(const std::vector<BPicAttr>& _items) {
    std::unordered_map<std::string, std::size_t> dirIndex;
    for (const BPicAttr& item : _items) {
        std::string directory;
        std::string name;
        struct stat info {};
        if (!locateSource(item.srcPic, directory, name) || ::stat(item.srcPic.c_str(), &info) != 0) continue;
        const auto inserted = dirIndex.emplace(directory, dirs_.size());
        if (inserted.second) dirs_.push_back(directory);
        byName_[nameKey(name)].push_back(Source{inserted.first->second, static_cast<long long>(info.st_size)});
    }
}

BatchSources::Verdict BatchSources::check(const std::string& _target) {
    // The entry the write would replace; where there is none, the write
    // fails before it replaces anything.
    imaging::WriteTarget located;
    try {
        located = imaging::locateWriteTarget(_target);
    } catch (const imaging::FileWriteError&) {
        return Verdict::NotASource;
    }
    const imaging::FileDescriptor& targetDirectory = located.directory;
    const std::string& name = located.name;
    struct stat entry {};
    struct stat directoryInfo {};
    if (::fstatat(targetDirectory.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(targetDirectory.get(), &directoryInfo) != 0)
        return Verdict::NotASource;
    const auto named = byName_.find(nameKey(name));
    if (named == byName_.end()) return Verdict::NotASource;

    const FileIdentity targetIdentity = identityOf(directoryInfo);
    if (!cachedTarget_ || *cachedTarget_ != targetIdentity) {
        matches_.clear();
        cachedTarget_ = targetIdentity;
    }
    const bool narrow = named->second.size() > kNamesComparedAlone;
    DirectoryProbe probe(targetDirectory.get());
    for (const Source& source : named->second) {
        if (narrow && source.size != static_cast<long long>(entry.st_size)) continue;
        const auto known = matches_.find(source.dir);
        if (known != matches_.end() && known->second == DirectoryMatch::Different) continue;
        const imaging::FileDescriptor sourceDirectory(imaging::openDirectory(AT_FDCWD, dirs_[source.dir]));
        if (sourceDirectory.get() < 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;  // gone, with its sources
            return Verdict::CannotTell;
        }
        // That directory's own lookup of the target's name must find an entry:
        // the source itself, or on a file system that ignores letter case,
        // the source of the name that differs only so (exfat-fuse gives the
        // two names two inode numbers, so they cannot be compared).
        struct stat lookedUp {};
        if (::fstatat(sourceDirectory.get(), name.c_str(), &lookedUp, AT_SYMLINK_NOFOLLOW) != 0) continue;
        DirectoryMatch match = DirectoryMatch::Unknown;
        if (known != matches_.end()) {
            match = known->second;
        } else {
            struct stat sourceInfo {};
            if (::fstat(sourceDirectory.get(), &sourceInfo) == 0 && identityOf(sourceInfo) == targetIdentity) {
                match = DirectoryMatch::Same;
            } else {
                // One probe in the target's directory serves every source directory.
                match = probe.showsIn(sourceDirectory.get());
                if (match == DirectoryMatch::Unknown)
                    match = DirectoryProbe(sourceDirectory.get()).showsIn(targetDirectory.get());
            }
            matches_[source.dir] = match;
        }
        if (match == DirectoryMatch::Same) return Verdict::Source;
        if (match == DirectoryMatch::Unknown) return Verdict::CannotTell;
    }
    return Verdict::NotASource;
}

std::vector<BPicAttr> scanBatchPictures(const std::string& _srcDir, const std::string& _tarDir,
                                        const std::string& _srcExt, const std::string& _tarExt) {
    std::vector<BPicAttr> items;
    const std::string wanted = "." + _srcExt;
    // An explicit stack keeps deep trees off the call stack.
    std::vector<std::string> pending{_srcDir};
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();
        Listing listing;
        if (!listDirectory(dir, listing)) continue;

        // Only the leading source text is cut off: the same text deeper in
        // the path is a directory of its own and keeps its place.
        std::string relative = dir.substr(_srcDir.size());
        relative.erase(0, relative.find_first_not_of('/'));
        const std::string mirrored = joinPath(_tarDir, relative);

        for (const std::string& name : listing.files) {
            if (!endsWith(name, wanted)) continue;
            const std::string baseName = baseNameOf(name);
            if (!fs::exists(fs::path(mirrored))) fs::create_directories(fs::path(mirrored));
            const std::string picName = baseName + "." + _tarExt;
            items.emplace_back(picName, joinPath(dir, name), joinPath(mirrored, picName));
        }
        // Reversed, so the first sub-directory is walked first, with its whole sub-tree.
        for (auto it = listing.subDirs.rbegin(); it != listing.subDirs.rend(); ++it)
            pending.push_back(joinPath(dir, *it));
    }
    return items;
}
