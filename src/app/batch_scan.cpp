#include "app/batch_scan.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>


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

bool sameDirectory(const std::string& _first, const std::string& _second) {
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
