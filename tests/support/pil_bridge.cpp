#include "support/pil_bridge.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace pil_bridge {

namespace {

std::string runPython(const std::string& script, const QStringList& args) {
    QProcess python;
    python.start("/usr/bin/python3", QStringList{"-c", QString::fromStdString(script)} + args);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        throw std::runtime_error("python3/PIL failed: " + python.readAllStandardError().toStdString());
    return python.readAllStandardOutput().toStdString();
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

std::vector<PilPicture> pilRead(const std::vector<std::string>& paths, bool upright) {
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
