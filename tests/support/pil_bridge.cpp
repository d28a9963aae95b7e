/*
 * Drives python3 with PIL as a reference reader and writer for picture tests. runPython starts the
 * interpreter with a script and arguments and sends its standard output and error into temporary
 * files. It waits for the interpreter, then checks that an end mark appended to the script reached
 * the output. pilRead, pilWrite and pilConvert each build one script and one argument list for a
 * whole batch, so one interpreter serves every file. pilRead parses one output line per file into
 * PilPicture values.
 */
#include "support/pil_bridge.h"

#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

extern char** environ;

namespace pil_bridge {

namespace {

// Written after the script's own output; missing, the output was cut short.
const std::string kEndText = "#end of output#";
// The script prints exactly this newline, text and newline last. The leading newline also
// separates the mark from output that lacks a final newline, and the newline is removed together
// with the mark.
const std::string kEndMark = "\n" + kEndText + "\n";

std::runtime_error systemFailure(const std::string& what) {
    return std::runtime_error("python3/PIL: " + what + ": " + std::strerror(errno));
}

// All that the file holds, from its start; false (errno set) when it cannot be read.
bool readFromStart(int fd, std::string& text) {
    // The child wrote through its dup of this descriptor, which shares the file offset, so the
    // offset sits at the end and must be rewound.
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0) return true;
        else if (errno != EINTR) return false;
    }
}

std::string runPython(const std::string& script, const QStringList& args) {
    std::vector<std::string> list;
    for (const QString& a : args) list.push_back(a.toStdString());
    return pil_bridge::runPython(script, list);
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace

// Python writes into files, not pipes: a write to a pipe that a stop signal
// cuts short (a stalled machine) comes back partial, and python's own
// buffered output then drops the rest of it without an error.
std::string runPython(const std::string& script, const std::vector<std::string>& args) {
    const std::string program = "/usr/bin/python3";
    std::vector<std::string> argv = {program, "-c",
                                     script + "\nimport sys\nsys.stdout.write('\\n" + kEndText + "\\n')\n"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);

    using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
    File output(std::tmpfile(), &std::fclose), errors(std::tmpfile(), &std::fclose);
    // FD_CLOEXEC keeps the temporary files out of children. The dup2 actions give python copies as
    // descriptors 1 and 2, and those copies stay open because dup2 does not carry the flag over.
    if (!output || !errors || ::fcntl(fileno(output.get()), F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(fileno(errors.get()), F_SETFD, FD_CLOEXEC) != 0)
        throw systemFailure("temporary file");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(output.get()), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(errors.get()), 2);
    pid_t pid = 0;
    // posix_spawn returns its error code instead of setting errno, so the code is copied into
    // errno below for systemFailure.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        errno = spawned;
        throw systemFailure("cannot start " + program);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw systemFailure("waitpid");

    std::string errorText;
    // Read before the status check because both failure messages include it. A failed read leaves
    // the text empty or partial.
    readFromStart(fileno(errors.get()), errorText);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("python3/PIL failed (" +
                                 (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                    : "signal " + std::to_string(WTERMSIG(status))) +
                                 "): " + errorText);
    std::string out;
    if (!readFromStart(fileno(output.get()), out)) throw systemFailure("reading its output");
    // Output shorter than the mark, or not ending with it, means the script never reached its
    // final write.
    if (out.size() < kEndMark.size() || out.compare(out.size() - kEndMark.size(), kEndMark.size(), kEndMark) != 0)
        throw std::runtime_error("python3/PIL: the output ended early, after " + std::to_string(out.size()) +
                                 " bytes without the end of the script: " + errorText);
    out.resize(out.size() - kEndMark.size());
    return out;
}

std::vector<PilPicture> pilRead(const std::vector<std::string>& paths, bool upright) {
    // The script reads the mode as sys.argv[1] and takes the paths from sys.argv[2] on.
    QStringList args{upright ? "upright" : "stored"};
    for (const std::string& p : paths) args << QString::fromStdString(p);
    // PIL 9.4 turns a TIFF by its orientation tag when it loads it and keeps
    // the tag, so exif_transpose would turn it a second time.
    const std::string out = runPython(
        "import sys\n"
        "from PIL import Image, ImageOps\n"
        "for path in sys.argv[2:]:\n"
        "    im = Image.open(path)\n"
        "    im.load()\n"
        "    if sys.argv[1] == 'upright' and im.format != 'TIFF':\n"
        "        im = ImageOps.exif_transpose(im)\n"
        "    t = im.info.get('transparency')\n"
        "    t = t.hex() if isinstance(t, bytes) else str(t).replace(' ', '')\n"
        "    print(im.mode, im.size[0], im.size[1], t, im.convert('RGBA').tobytes().hex())\n",
        args);
    std::vector<PilPicture> result;
    std::size_t lineStart = 0;
    while (lineStart < out.size()) {
        std::size_t lineEnd = out.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = out.size();
        const std::string line = out.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // Each line holds mode, width, height, transparency and RGBA hex, split at the first four
        // spaces. The script strips spaces from the transparency, so a tuple such as (255, 0, 0)
        // stays one field.
        const auto a = line.find(' ');
        const auto b = line.find(' ', a + 1);
        const auto c = line.find(' ', b + 1);
        const auto d = line.find(' ', c + 1);
        if (d == std::string::npos) throw std::runtime_error("unexpected PIL output: " + line);
        PilPicture p;
        p.mode = line.substr(0, a);
        p.width = std::stoi(line.substr(a + 1, b - a - 1));
        p.height = std::stoi(line.substr(b + 1, c - b - 1));
        p.transparency = line.substr(c + 1, d - c - 1);
        // Two hex digits make one byte. A 2 by 1 picture gives 16 digits and 8 bytes, and a
        // trailing odd digit is ignored.
        for (std::size_t i = d + 1; i + 1 < line.size(); i += 2)
            p.rgba.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        result.push_back(std::move(p));
    }
    if (result.size() != paths.size()) throw std::runtime_error("PIL did not read every file");
    return result;
}

void pilWrite(const std::vector<PilWrite>& jobs) {
    std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "def make(path, w, h, data, mode):\n"
        "    im = Image.frombytes('RGBA', (int(w), int(h)), bytes.fromhex(data))\n"
        "    return im.convert(mode) if mode != 'P' else im.convert('RGB').quantize(colors=16)\n";
    QStringList args;
    for (const PilWrite& job : jobs) {
        // Each job adds five arguments: path, width, height, hex RGBA and mode. The first job
        // starts at sys.argv[1] and the second at sys.argv[6]. The slice passes all five to make,
        // and save writes to that job's path.
        const int first = static_cast<int>(args.size()) + 1;
        script += "make(*sys.argv[" + std::to_string(first) + ":" + std::to_string(first + 5) + "]).save(sys.argv[" +
                  std::to_string(first) + "]" + (job.saveOptions.empty() ? "" : ", " + job.saveOptions) + ")\n";
        args << QString::fromStdString(job.path) << QString::number(job.width) << QString::number(job.height)
             << QString::fromStdString(hex(job.rgba)) << QString::fromStdString(job.mode);
    }
    runPython(script, args);
}

void pilConvert(const std::vector<PilConvert>& jobs) {
    QStringList args;
    // Four arguments per job. The script keeps the source size when the width is zero or less, and
    // otherwise resizes with Lanczos filtering before saving to the target.
    for (const PilConvert& job : jobs)
        args << QString::fromStdString(job.source) << QString::fromStdString(job.target) << QString::number(job.width)
             << QString::number(job.height);
    runPython(
        "import sys\n"
        "from PIL import Image\n"
        "a = sys.argv[1:]\n"
        "for i in range(0, len(a), 4):\n"
        "    im = Image.open(a[i])\n"
        "    w, h = int(a[i + 2]), int(a[i + 3])\n"
        "    if w > 0:\n"
        "        im = im.resize((w, h), Image.LANCZOS)\n"
        "    im.save(a[i + 1])\n",
        args);
}

}  // namespace pil_bridge
