#pragma once
// Runs a piece of a test in a forked child, for what cannot be undone in the
// test process: a file-size or address-space limit, dropped privileges.
#include <functional>
#include <string>

namespace testsupport {

// Runs `body` in a child process and returns what it returned: the empty
// text for success, otherwise what went wrong. A child that dies or exits
// without an answer gives a text saying so.
std::string runInChild(const std::function<std::string()>& body);

// In the child: writes past `bytes` fail with EFBIG instead of killing the
// process (SIGXFSZ is ignored). Returns what went wrong, or the empty text.
std::string limitFileSize(unsigned long bytes);

// In the child: allocations that would take the address space past what it
// maps now plus `extra` bytes fail (std::bad_alloc) instead of succeeding.
// Returns what went wrong, or the empty text.
std::string limitAddressSpace(unsigned long extra);

// False under AddressSanitizer, which maps terabytes of shadow memory up
// front: there no allocation succeeds under a limit.
bool addressSpaceCanBeLimited();

// In the child: when running as root, become the unprivileged user "nobody"
// (uid and gid 65534), so that file permissions apply. Returns what went
// wrong, or the empty text.
std::string dropRoot();

// runInChild as a user for whom file permissions apply (dropRoot first).
std::string runUnprivileged(const std::function<std::string()>& body);

}  // namespace testsupport
