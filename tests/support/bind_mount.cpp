/*
 * Gives a test body a mount that only it can see. Each public helper forks through runInChild,
 * makes the child's mount namespace private and mounts something: a bind mount, a bindfs mirror,
 * an exFAT image on a loop device through exfat-fuse, or tmpfs. The body then runs under that
 * mount. A failure before the body returns a text that begins with kCannotMount, and failed adds
 * the step and errno. FUSE mounts run the body one child further down through thenUnmount, so the
 * mount is taken down however the body ends; the other mounts end with the child's namespace.
 * runProgram runs the external tools and returns their error output.
 */
#include "support/bind_mount.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/child_process.h"

namespace testsupport {

namespace {

// Reads errno when called, so it must come straight after the failing call, before anything else
// can overwrite errno. For example, failed("bind") gives kCannotMount, then "bind: ", then the
// strerror text of errno.
std::string failed(const std::string& step) {
    return kCannotMount + step + ": " + std::strerror(errno);
}

// A namespace of this child's own, whose mounts reach no other.
std::string privateNamespace() {
    // unshare alone keeps the propagation copied from the parent, which may be shared. Remounting
    // / as recursively private is what stops the mounts made next from propagating back into the
    // test process's namespace.
    if (::unshare(CLONE_NEWNS) != 0) return failed("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("make / private");
    return std::string();
}

// Runs a program to its end, with no descriptor of ours but its error
// output, which comes back in the answer; the empty text when it succeeded.
// A FUSE program that goes to the background returns once its mount is made.
std::string runProgram(const std::vector<std::string>& argv) {
    int errorPipe[2];
    // Close-on-exec on both ends: the program keeps only the write end, through the dup2 to
    // descriptor 2, because the new descriptor does not carry the flag.
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        // In the child, 0 and 1 go to /dev/null and 2 goes to the pipe. close_range then closes
        // everything from 3 up, so a FUSE daemon left in the background holds no copy of
        // runInChild's answer pipe, whose reader waits for end of file.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(errorPipe[1], 2);
        ::close_range(3, ~0U, 0);
        // execvp wants a null-terminated array of char*; the strings in argv outlive the exec, so
        // pointing into them is enough. When exec fails the child exits with 127, which the parent
        // reports as "exit 127".
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    int status = 0;
    // Only EINTR retries the wait; any other failure leaves status at 0, which reads as a clean
    // exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Read after the end: error texts are short, and a program in the
    // background may hold the pipe open.
    ::fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
    // With O_NONBLOCK the loop stops at the first EAGAIN instead of waiting for a daemon that
    // still holds the write end, so only what the program had written by then is collected.
    std::string errors;
    char chunk[512];
    ssize_t n;
    while ((n = ::read(errorPipe[0], chunk, sizeof chunk)) > 0) errors.append(chunk, static_cast<std::size_t>(n));
    ::close(errorPipe[0]);
    // Success is exit status 0 and nothing else. Otherwise the text looks like "bindfs (exit 1): "
    // followed by the captured stderr, and any status that is not a normal exit is reported as
    // "killed".
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
    const std::string how = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "killed";
    return argv[0] + " (" + how + "): " + errors;
}

// `body` in a child of its own, so that whatever happens to it, the mount
// at `at` is undone and its FUSE program ends.
std::string thenUnmount(const std::string& at, const std::function<std::string()>& body) {
    // The body runs in a grandchild, so this child reaches the unmount whether the body returns,
    // throws or is killed. A busy mount that plain umount refuses is lazily detached with
    // MNT_DETACH. The body's answer is returned whatever the unmount did.
    const std::string answer = runInChild(body);
    if (::umount(at.c_str()) != 0) ::umount2(at.c_str(), MNT_DETACH);
    return answer;
}

// A free loop device on `image`, held open by `held` and detached once
// nothing holds it any more.
std::string attachLoop(const std::string& image, std::string& device, int& held) {
    // The image is opened read-write because the loop device is configured on this descriptor and
    // the mounted file system writes through it.
    const int imageFd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (imageFd < 0) return failed("open the image");
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        ::close(imageFd);
        return failed("/dev/loop-control");
    }
    // The preset answer stands when all eight attempts end in a device that will not open or in
    // EBUSY.
    std::string answer = kCannotMount + std::string("no free loop device");
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The free number is only a hint: another process can take that device before
        // LOOP_CONFIGURE, which then fails with EBUSY. That case, and a device node that will not
        // open, lead to a new number, up to 8 times.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            answer = failed("LOOP_CTL_GET_FREE");
            break;
        }
        device = "/dev/loop" + std::to_string(number);
        const int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) continue;
        loop_config config {};
        config.fd = static_cast<unsigned>(imageFd);
        // With LO_FLAGS_AUTOCLEAR the kernel detaches the device when its last user goes, so
        // `held` must stay open until the mount holds the device itself.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
            held = loop;
            answer.clear();
            break;
        }
        // close can change errno, so the configure error is saved and put back for failed() to
        // report.
        const int error = errno;
        ::close(loop);
        errno = error;
        if (error != EBUSY) {
            answer = failed("LOOP_CONFIGURE");
            break;
        }
    }
    ::close(control);
    ::close(imageFd);
    return answer;
}

}  // namespace

std::string withBindMount(const std::string& directory, const std::string& alsoAt,
                          const std::function<std::string()>& body) {
    // The lambda captures by reference; runInChild runs it in the forked child before returning,
    // so directory, alsoAt and body are still alive.
    return runInChild([&]() -> std::string {
        const std::string isolated = privateNamespace();
        if (!isolated.empty()) return isolated;
        // The namespace is already private, so the bind is seen only by this child and its
        // descendants and disappears when the child exits.
        if (::mount(directory.c_str(), alsoAt.c_str(), nullptr, MS_BIND, nullptr) != 0) return failed("bind");
        return body();
    });
}

std::string withFuseMirror(const std::string& directory, const std::string& alsoAt,
                           const std::function<std::string()>& body, const std::vector<std::string>& options) {
    return runInChild([&]() -> std::string {
        // Checked before anything else, so a host with no usable /dev/fuse gets the kCannotMount
        // answer and the test is skipped.
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return failed("/dev/fuse");
        const std::string isolated = privateNamespace();
        if (!isolated.empty()) return isolated;
        // The command line is bindfs, then the options, then the source and the mount point;
        // options {"-o", "ro"} give "bindfs -o ro directory alsoAt".
        std::vector<std::string> command{"bindfs"};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(directory);
        command.push_back(alsoAt);
        // runProgram returns once bindfs has mounted and gone to the background, so alsoAt is
        // usable from here on.
        const std::string mounted = runProgram(command);
        if (!mounted.empty()) return kCannotMount + mounted;
        return thenUnmount(alsoAt, body);
    });
}

std::string withCaseInsensitiveFuse(const std::string& at, const std::function<std::string()>& body) {
    // The image sits beside the mount point: at "/tmp/t/case" gives "/tmp/t/case.exfat".
    const std::string image = at + ".exfat";
    const std::string answer = runInChild([&]() -> std::string {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return failed("/dev/fuse");
        // 8 << 20 is 8388608 bytes (8 MiB). ftruncate extends the empty file to that size before
        // mkfs.exfat formats it.
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, 8 << 20) != 0) return failed("make the image");
        ::close(fd);
        const std::string formatted = runProgram({"mkfs.exfat", image});
        if (!formatted.empty()) return kCannotMount + formatted;
        const std::string isolated = privateNamespace();
        if (!isolated.empty()) return isolated;
        std::string device;
        int held = -1;
        // On success `device` names the loop node and `held` is its open descriptor, which is what
        // keeps the autoclear device attached until the mount below takes hold.
        const std::string attached = attachLoop(image, device, held);
        if (!attached.empty()) return attached;
        const std::string mounted = runProgram({"mount.exfat-fuse", device, at});
        // The mount holds the device from here on.
        ::close(held);
        if (!mounted.empty()) return kCannotMount + mounted;
        // The mount point is cleaned up by thenUnmount; the image file is removed by the parent
        // once this child has finished.
        return thenUnmount(at, body);
    });
    ::unlink(image.c_str());
    return answer;
}

std::string withTmpfs(const std::vector<std::string>& at, const std::function<std::string()>& body) {
    return runInChild([&]() -> std::string {
        const std::string isolated = privateNamespace();
        if (!isolated.empty()) return isolated;
        // Each directory gets its own tmpfs, so two of them have separate devices. The first
        // failure returns at once; tmpfs mounts already made go away with the child's namespace.
        for (const std::string& directory : at)
            if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,mode=0755") != 0)
                return failed("tmpfs");
        return body();
    });
}

}  // namespace testsupport
