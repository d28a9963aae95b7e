#pragma once
// Mounts for part of a test, run in a child with a mount namespace of its
// own, so no mount reaches the namespace the tests run in: one directory
// seen under two paths (a bind mount, a FUSE mirror, a FUSE file system that
// ignores letter case), or file systems of their own.
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Begins the answer of these helpers when the mount cannot be made here (not
// root, no mount namespaces, no /dev/fuse, a tool missing): the test is then
// skipped, not failed.
inline const char* const kCannotMount = "cannot mount: ";

// Runs `body` in a child process in a mount namespace of its own, where
// `directory` is bind-mounted on the existing directory `alsoAt`; the mount
// goes with the child. Returns what `body` returned (see runInChild).
std::string withBindMount(const std::string& directory, const std::string& alsoAt,
                          const std::function<std::string()>& body);

// The same with `directory` mirrored on `alsoAt` by bindfs (FUSE): the
// mirror shows the directory with another device number. `options` go to
// bindfs (e.g. {"-o", "ro"}).
std::string withFuseMirror(const std::string& directory, const std::string& alsoAt,
                           const std::function<std::string()>& body, const std::vector<std::string>& options = {});

// The same with a fresh 8 MiB exFAT file system mounted on the existing empty
// directory `at` by exfat-fuse: names in another letter case lead to one
// file or directory, under other inode numbers. Its image is made beside
// `at` and removed afterwards.
std::string withCaseInsensitiveFuse(const std::string& at, const std::function<std::string()>& body);

// The same with a small tmpfs of its own on each existing directory of `at`:
// their roots, and what is made in them in the same order, share inode
// numbers on different devices.
std::string withTmpfs(const std::vector<std::string>& at, const std::function<std::string()>& body);

}  // namespace testsupport
