#pragma once
// One directory seen under two paths, as a bind mount (or a file system that
// ignores letter case) makes it, for a piece of a test run in a child.
#include <functional>
#include <string>

namespace testsupport {

// Begins the answer of withBindMount when no mount can be made here (not
// root, no mount namespaces): the test is then skipped, not failed.
inline const char* const kCannotMount = "cannot mount: ";

// Runs `body` in a child process in a mount namespace of its own, where
// `directory` is bind-mounted on the existing directory `alsoAt`; the mount
// goes with the child. Returns what `body` returned (see runInChild).
std::string withBindMount(const std::string& directory, const std::string& alsoAt,
                          const std::function<std::string()>& body);

}  // namespace testsupport
