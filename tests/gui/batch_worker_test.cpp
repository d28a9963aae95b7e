// The batch worker on fixture trees: which files it takes, where it writes
// them, and its one report.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/batch_pic_convert_thread.h"
#include "app/batch_scan.h"
#include "imaging/picture.h"
#include "support/bind_mount.h"
#include "support/child_process.h"
#include "support/scratch_files.h"
#include "tlibrary/threads.h"

namespace fs = std::filesystem;

namespace {

struct Report {
    bool ok = false;
    int code = -1;
    int count = -1;
    QString err;
    int reports = 0;
};

class BatchWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path()).absolutePath().toStdString();
    }

    std::string at(const std::string& relative) const { return root + "/" + relative; }

    // A JPEG (or the format given) of `width` x `height` at `relative`.
    void picture(const std::string& relative, int width = 40, int height = 30, const std::string& format = "jpeg") {
        fs::create_directories(fs::path(at(relative)).parent_path());
        testsupport::writeBytes(at(relative), imaging::encodePicture(
                                                  testsupport::patternPicture(width, height, imaging::PixelMode::RGB),
                                                  format));
    }

    tlibrary::ConvertParams record(const std::string& src, const std::string& tar, const std::string& srcFormat,
                                   const std::string& tarFormat) const {
        return tlibrary::ConvertParams{{"srcpath", src},          {"tarpath", tar},
                                       {"srcformat", srcFormat},  {"tarformat", tarFormat},
                                       {"srcpic", std::string()}, {"tarpic", std::string()},
                                       {"isremote", false},       {"isresize", false},
                                       {"quality", std::int64_t{90}}};
    }

    Report run(BatchPicConvertThread& worker, unsigned long waitMs = 120000) {
        Report report;
        QObject::connect(&worker, &BatchPicConvertThread::finished_signal,
                         [&](bool ok, int code, int count, const QString& err) {
                             report = Report{ok, code, count, err, report.reports + 1};
                         });
        worker.start();
        EXPECT_TRUE(worker.wait(waitMs));
        return report;
    }

    Report run(const tlibrary::ConvertParams& params, tlibrary::ProgressThread* ticker = nullptr) {
        BatchPicConvertThread worker("http://127.0.0.1:9/api/imagephd/", params, ticker);
        return run(worker);
    }

    // Every entry below `relative`, as paths relative to it.
    std::set<std::string> tree(const std::string& relative) const {
        std::set<std::string> out;
        if (!fs::exists(at(relative))) return out;
        for (const auto& e : fs::recursive_directory_iterator(at(relative)))
            out.insert(fs::relative(e.path(), at(relative)).string());
        return out;
    }

    // "ok code count error", for answers from a child.
    static std::string summary(const Report& r) {
        return std::to_string(r.ok) + " " + std::to_string(r.code) + " " + std::to_string(r.count) + " " +
               r.err.toStdString();
    }

    // The bytes of every file below `relative`, by path relative to it.
    std::map<std::string, std::vector<std::uint8_t>> contents(const std::string& relative) const {
        std::map<std::string, std::vector<std::uint8_t>> out;
        for (const auto& e : fs::recursive_directory_iterator(at(relative)))
            if (e.is_regular_file()) out[fs::relative(e.path(), at(relative)).string()] = testsupport::readBytes(e.path());
        return out;
    }

    std::pair<int, int> sizeOf(const std::string& relative) const {
        const imaging::PictureInfo info = imaging::probePictureFile(at(relative));
        return {info.width, info.height};
    }

    QTemporaryDir dir;
    std::string root;
};

}  // namespace

TEST_F(BatchWorkerTest, TakesMatchingFilesAndMirrorsOnlyTheirDirectories) {
    picture("src/a.jpg");
    picture("src/b.JPG");
    picture("src/c.jpeg");
    picture("src/a.b.jpg", 8, 6);
    picture("src/x.jpg/d.jpg", 10, 12);  // a directory named like a picture
    picture("src/l1/l2/l3/deep.jpg", 7, 5);
    fs::create_directories(at("src/empty/sub"));
    testsupport::writeText(at("src/empty/sub/note.txt"), "no picture");
    picture("src/we\\ird/e.jpg", 3, 3);  // a backslash is part of a name here, not a separator
    fs::create_directory_symlink(at("src/l1"), at("src/link"));  // not entered

    tlibrary::ProgressThread ticker;
    BatchPicConvertThread worker("http://127.0.0.1:9/api/imagephd/", record(at("src"), at("out"), "JPG", "PNG"),
                                 &ticker);
    const Report r = run(worker);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(tree("out"), (std::set<std::string>{"a.png", "a.b.png", "x.jpg", "x.jpg/d.png", "l1", "l1/l2",
                                                  "l1/l2/l3", "l1/l2/l3/deep.png", "we\\ird", "we\\ird/e.png"}));
    EXPECT_EQ(sizeOf("out/a.b.png"), std::make_pair(8, 6));
    EXPECT_EQ(sizeOf("out/x.jpg/d.png"), std::make_pair(10, 12));
    EXPECT_EQ(sizeOf("out/l1/l2/l3/deep.png"), std::make_pair(7, 5));
    EXPECT_EQ(imaging::openPicture(at("out/a.png")).format, "png");
    // The worker's record lost the directories and kept the chosen format.
    EXPECT_FALSE(worker.params.contains("srcpath"));
    EXPECT_FALSE(worker.params.contains("tarpath"));
    EXPECT_EQ(worker.params.getString("srcformat"), "JPG");
    EXPECT_TRUE(QStringList({"a.png", "a.b.png", "d.png", "deep.png", "e.png"}).contains(ticker.hint()));
}

TEST_F(BatchWorkerTest, TiffIsNotTif) {
    picture("src/p.tif", 4, 4, "tiff");
    picture("src/q.tiff", 4, 4, "tiff");
    picture("src/R.TIFF", 4, 4, "tiff");
    const Report r = run(record(at("src"), at("out"), "TIFF", "BMP"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(tree("out"), (std::set<std::string>{"q.bmp"}));
}

TEST_F(BatchWorkerTest, FileInTheSourceRootGoesIntoANewTargetAndNamesTheTicker) {
    picture("src/a.b.jpg");
    tlibrary::ProgressThread ticker;
    const Report r = run(record(at("src"), at("new/target/"), "JPG", "JPEG"), &ticker);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(tree("new/target"), (std::set<std::string>{"a.b.jpeg"}));
    EXPECT_EQ(ticker.hint(), "a.b.jpeg");
}

TEST_F(BatchWorkerTest, StopsAtTheFirstFailure) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) picture(std::string("src/") + name);
    // The worker walks in the listing order of the file system.
    std::vector<std::string> order;
    for (const auto& e : fs::directory_iterator(at("src"))) order.push_back(e.path().filename().string());
    ASSERT_EQ(order.size(), 3u);
    testsupport::writeText(at("src/" + order[1]), "not a picture");

    const Report r = run(record(at("src"), at("out"), "JPG", "PNG"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 300);
    EXPECT_EQ(r.count, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(r.reports, 1);
    const std::string first = order[0].substr(0, 1) + ".png";
    EXPECT_EQ(tree("out"), (std::set<std::string>{first}));
}

TEST_F(BatchWorkerTest, NothingToConvertAndTargetThatCannotBeMade) {
    fs::create_directories(at("src/sub"));
    picture("src/sub/a.png", 4, 4, "png");
    Report r = run(record(at("src"), at("out"), "JPG", "PNG"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(at("out")));

    r = run(record(at("missing"), at("out"), "JPG", "PNG"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 0);

    // The target lies below a regular file: its directories cannot be made.
    picture("src/a.jpg");
    testsupport::writeText(at("blocker"), "file");
    r = run(record(at("src"), at("blocker/out"), "JPG", "PNG"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 300);
    EXPECT_EQ(r.count, 0);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(r.reports, 1);
}

TEST_F(BatchWorkerTest, SubDirectoryNamedLikeARelativeSource) {
    // Cutting every occurrence of "src" would send src/src/a.jpg onto src/a.jpg's target.
    picture("src/a.jpg", 40, 30);
    picture("src/src/a.jpg", 20, 10);
    picture("src/x/src/b.jpg", 6, 6);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(root)));
    const Report r = run(record("src", "tar", "JPG", "PNG"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(tree("tar"), (std::set<std::string>{"a.png", "src", "src/a.png", "x", "x/src", "x/src/b.png"}));
    EXPECT_EQ(sizeOf("tar/a.png"), std::make_pair(40, 30));
    EXPECT_EQ(sizeOf("tar/src/a.png"), std::make_pair(20, 10));
}

TEST_F(BatchWorkerTest, TargetInsideTheSourceIsNotTakenAgain) {
    picture("src/a.jpg");
    picture("src/s/b.jpg");
    const Report r = run(record(at("src"), at("src/out"), "JPG", "JPG"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(tree("src/out"), (std::set<std::string>{"a.jpg", "s", "s/b.jpg"}));
}

TEST_F(BatchWorkerTest, NeverWritesOverItsOwnSourceFiles) {
    // JPG to JPG, each layout in a directory of its own.
    struct Case {
        const char* name;
        std::string src;
        std::string tar;
        std::vector<std::string> files;
        std::string landsOn;  // the source that a target would replace
        std::string landsAs;  // that target, relative to the target directory
        int convertedBefore;
    };
    const std::vector<Case> cases = {
        {"target above the source", "w0/in", "w0", {"w0/in/a.jpg", "w0/in/in/a.jpg"}, "w0/in/a.jpg", "in/a.jpg", 1},
        {"target below the source", "w1", "w1/out", {"w1/a.jpg", "w1/out/a.jpg"}, "w1/out/a.jpg", "a.jpg", 0},
        // Only the real paths meet: w2/alias leads to w2.
        {"target above the source through a link", "w2/in", "w2/alias", {"w2/in/a.jpg", "w2/in/in/a.jpg"},
         "w2/in/a.jpg", "in/a.jpg", 1},
        // The write goes through a link that the target already is.
        {"target that is a link to a source", "w3/in", "w3/out", {"w3/in/a.jpg"}, "w3/in/a.jpg", "a.jpg", 0},
        {"source and target links to one file", "w4/in", "w4/out", {"w4/store/p.jpg"}, "w4/store/p.jpg", "a.jpg", 0},
    };
    fs::create_directories(at("w2"));
    fs::create_directory_symlink(at("w2"), at("w2/alias"));
    fs::create_directories(at("w3/out"));
    fs::create_symlink("../in/a.jpg", at("w3/out/a.jpg"));
    for (const char* dir : {"w4/in", "w4/out"}) {
        fs::create_directories(at(dir));
        fs::create_symlink("../store/p.jpg", at(std::string(dir) + "/a.jpg"));
    }
    for (const Case& c : cases) {
        for (const std::string& file : c.files) picture(file, file == c.landsOn ? 20 : 40, 10);
        const std::vector<std::uint8_t> original = testsupport::readBytes(at(c.landsOn));

        const Report r = run(record(at(c.src), at(c.tar), "JPG", "JPG"));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.code, 300) << c.name;
        EXPECT_EQ(r.count, c.convertedBefore) << c.name;
        EXPECT_NE(r.err.toStdString().find(at(c.tar) + "/" + c.landsAs), std::string::npos)
            << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.reports, 1) << c.name;
        EXPECT_TRUE(testsupport::readBytes(at(c.landsOn)) == original) << c.name << ": the source was replaced";
    }
}

// The target directory is the source directory under another path: a bind
// mount here, a name in another letter case on a file system that ignores
// case. The real paths differ, the directory is one; JPG to JPG must not
// replace the originals.
TEST_F(BatchWorkerTest, NeverWritesOverItsOwnSourcesUnderAnotherPath) {
    picture("src/a.jpg", 20, 10);
    picture("src/sub/b.jpg", 30, 10);
    fs::create_directories(at("mnt/alias"));
    const std::vector<std::uint8_t> a = testsupport::readBytes(at("src/a.jpg"));
    const std::vector<std::uint8_t> b = testsupport::readBytes(at("src/sub/b.jpg"));
    const std::string answer = testsupport::withBindMount(at("src"), at("mnt/alias"), [&]() -> std::string {
        if (realPath(at("src")) == realPath(at("mnt/alias"))) return "one real path";
        if (!sameDirectory(at("src"), at("mnt/alias"))) return "not the same directory";
        const Report r = run(record(at("src"), at("mnt/alias"), "JPG", "JPG"));
        return std::to_string(r.ok) + " " + std::to_string(r.code) + " " + std::to_string(r.count) + " " +
               r.err.toStdString();
    });
    if (answer.rfind(testsupport::kCannotMount, 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "0 300 0 not written: '" + at("mnt/alias") + "/a.jpg' is a source file of this batch");
    EXPECT_TRUE(testsupport::readBytes(at("src/a.jpg")) == a);
    EXPECT_TRUE(testsupport::readBytes(at("src/sub/b.jpg")) == b);
    EXPECT_EQ(tree("src"), (std::set<std::string>{"a.jpg", "sub", "sub/b.jpg"}));
    EXPECT_EQ(tree("mnt"), (std::set<std::string>{"alias"}));
}

// A FUSE mirror (bindfs, as used to share a directory with other
// permissions) shows the source directory with another device: identity
// tells the two apart, but a file made in one shows in the other. Twenty
// folders hold an "a.jpg" too, more than are compared by name alone.
TEST_F(BatchWorkerTest, NeverWritesOverItsOwnSourcesThroughAFuseMirror) {
    picture("src/a.jpg", 20, 10);
    for (int i = 0; i < 20; ++i) picture("src/d" + std::to_string(i) + "/a.jpg", 21 + i, 10);
    fs::create_directories(at("mirror"));
    const auto originals = contents("src");
    const std::string answer = testsupport::withFuseMirror(at("src"), at("mirror"), [&]() -> std::string {
        if (fileIdentity(at("src")) == fileIdentity(at("mirror"))) return "one identity";
        return summary(run(record(at("src"), at("mirror"), "JPG", "JPG")));
    });
    if (answer.rfind(testsupport::kCannotMount, 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "0 300 0 not written: '" + at("mirror") + "/a.jpg' is a source file of this batch");
    EXPECT_TRUE(contents("src") == originals) << "a source was replaced, or a probe was left";
    EXPECT_EQ(tree("mirror"), (std::set<std::string>{}));
}

// A read-only mirror takes no probe file, so the probe goes into the source
// directory. Where that is closed too (the batch runs as a user who may not
// write it), the batch cannot tell and writes nothing; the write would have
// failed there anyway.
TEST_F(BatchWorkerTest, AReadOnlyMirrorIsProbedFromTheSourceSide) {
    if (::geteuid() != 0) GTEST_SKIP() << "a directory closed to the batch's user needs root";
    picture("src/a.jpg", 20, 10);
    fs::create_directories(at("mirror"));
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    const auto originals = contents("src");
    const std::string answer = testsupport::withFuseMirror(
        at("src"), at("mirror"),
        [&]() -> std::string {
            std::string out = summary(run(record(at("src"), at("mirror"), "JPG", "JPG"))) + "\n";
            const std::string dropped = testsupport::dropRoot();
            if (!dropped.empty()) return dropped;
            return out + summary(run(record(at("src"), at("mirror"), "JPG", "JPG")));
        },
        {"-o", "ro"});
    if (answer.rfind(testsupport::kCannotMount, 0) == 0) GTEST_SKIP() << answer;
    const std::string target = at("mirror") + "/a.jpg";
    EXPECT_EQ(answer, "0 300 0 not written: '" + target + "' is a source file of this batch\n" +
                          "0 300 0 not written: cannot tell whether '" + target + "' is a source file of this batch");
    EXPECT_TRUE(contents("src") == originals);
}

// On an exFAT stick mounted by exfat-fuse, "Photos" and "photos" are one
// directory under two inode numbers, and so are "Sub/É.jpg" and "sub/é.jpg":
// the directory's own lookup of the target's name finds the source.
TEST_F(BatchWorkerTest, NeverWritesOverItsOwnSourcesUnderAnotherLetterCase) {
    struct Case {
        const char* tar;
        const char* landsOn;  // the target that would replace a source
    };
    const std::vector<Case> cases = {
        {"photos", "photos/é.jpg"},
        {"photos/sub", "photos/sub/é.jpg"},  // onto Photos/Sub/É.jpg
    };
    fs::create_directories(at("stick"));
    const std::string answer = testsupport::withCaseInsensitiveFuse(at("stick"), [&]() -> std::string {
        picture("stick/Photos/é.jpg", 20, 10);
        picture("stick/Photos/Sub/É.jpg", 30, 10);
        const auto originals = contents("stick/Photos");
        if (fileIdentity(at("stick/Photos")) == fileIdentity(at("stick/photos"))) return "one identity";
        std::string out;
        for (const Case& c : cases) {
            out += summary(run(record(at("stick/Photos"), at(std::string("stick/") + c.tar), "JPG", "JPG"))) + "\n";
            for (const auto& [name, bytes] : contents("stick/Photos"))
                if (originals.count(name) == 0 || originals.at(name) != bytes) out += "changed: " + name + "\n";
        }
        return out;
    });
    if (answer.rfind(testsupport::kCannotMount, 0) == 0) GTEST_SKIP() << answer;
    std::string expected;
    for (const Case& c : cases)
        expected += "0 300 0 not written: '" + at(std::string("stick/") + c.landsOn) +
                    "' is a source file of this batch\n";
    EXPECT_EQ(answer, expected);
}

// A copy made of hard links (`cp -al`, as snapshot and backup tools make)
// shares every inode with the sources, in directories of its own: each
// target is replaced by a rename, each source keeps its bytes.
TEST_F(BatchWorkerTest, WritesIntoAHardLinkCopyOfItsSources) {
    picture("Photos/a.jpg", 20, 10);
    picture("Photos/sub/b.jpg", 30, 10);
    for (const std::string file : {"a.jpg", "sub/b.jpg"}) {
        fs::create_directories(fs::path(at("Web/" + file)).parent_path());
        fs::create_hard_link(at("Photos/" + file), at("Web/" + file));
    }
    const auto originals = contents("Photos");
    const Report r = run(record(at("Photos"), at("Web"), "JPG", "JPG"));
    EXPECT_EQ(summary(r), "1 0 2 ");
    EXPECT_TRUE(contents("Photos") == originals);
    for (const std::string file : {"a.jpg", "sub/b.jpg"}) {
        EXPECT_EQ(fs::hard_link_count(at("Photos/" + file)), 1u) << file;
        EXPECT_EQ(imaging::openPicture(at("Web/" + file)).format, "jpeg") << file;
    }
    EXPECT_EQ(sizeOf("Web/sub/b.jpg"), std::make_pair(30, 10));
}

// Two file systems number their inodes alike: the root of each tmpfs, and
// each first file in it, share inode numbers on different devices. A batch
// from one into the other writes its target.
TEST_F(BatchWorkerTest, DirectoriesOfOneInodeNumberOnTwoDevicesAreTwo) {
    fs::create_directories(at("one"));
    fs::create_directories(at("two"));
    const std::string answer = testsupport::withTmpfs({at("one"), at("two")}, [&]() -> std::string {
        picture("one/a.jpg", 20, 10);
        fs::copy_file(at("one/a.jpg"), at("two/a.jpg"));
        const auto one = fileIdentity(at("one"));
        const auto two = fileIdentity(at("two"));
        if (!one || !two || one->inode != two->inode || one->device == two->device)
            return "not one inode number on two devices";
        const std::vector<std::uint8_t> original = testsupport::readBytes(at("one/a.jpg"));
        std::string out = summary(run(record(at("one"), at("two"), "JPG", "JPG")));
        if (testsupport::readBytes(at("one/a.jpg")) != original) out += " the source was replaced";
        return out;
    });
    if (answer.rfind(testsupport::kCannotMount, 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "1 0 1 ");
}

TEST_F(BatchWorkerTest, DotsAtTheStartOfANameBeginNoExtension) {
    picture("src/.jpg", 5, 4);
    picture("src/..jpg", 6, 4);
    picture("src/.a.jpg", 7, 4);
    const Report r = run(record(at("src"), at("out"), "JPG", "PNG"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(tree("out"), (std::set<std::string>{".jpg.png", "..jpg.png", ".a.png"}));
    EXPECT_EQ(sizeOf("out/.jpg.png"), std::make_pair(5, 4));
    EXPECT_EQ(sizeOf("out/..jpg.png"), std::make_pair(6, 4));
}

// The batch converts in this order (see StopsAtTheFirstFailure): the source's
// own files, then each sub-directory in listing order with its whole sub-tree.
TEST_F(BatchWorkerTest, SiblingsInListingOrderEachWithItsWholeSubTree) {
    const std::map<std::string, std::vector<std::string>> subTrees = {
        {"A", {"A/a.jpg", "A/in/b.jpg", "A/in/most/c.jpg"}},
        {"B", {"B/d.jpg", "B/in/e.jpg"}},
        {"C", {"C/f.jpg"}},
    };
    picture("src/top.jpg", 4, 4);
    for (const auto& entry : subTrees)
        for (const std::string& file : entry.second) picture("src/" + file, 4, 4);

    std::vector<std::string> expected{"top.jpg"};
    for (const auto& e : fs::directory_iterator(at("src"))) {
        if (!e.is_directory()) continue;
        const std::vector<std::string>& files = subTrees.at(e.path().filename().string());
        expected.insert(expected.end(), files.begin(), files.end());
    }
    std::vector<std::string> taken;
    for (const BPicAttr& item : scanBatchPictures(at("src"), at("out"), "jpg", "png"))
        taken.push_back(item.srcPic.substr(at("src/").size()));
    EXPECT_EQ(taken, expected);
}

TEST_F(BatchWorkerTest, CancelledBeforeTheFirstFile) {
    picture("src/a.jpg");
    picture("src/b.jpg");
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    BatchPicConvertThread worker("http://127.0.0.1:9/api/imagephd/", record(at("src"), at("out"), "JPG", "PNG"),
                                 nullptr);
    worker.setCancelFlag(cancel);
    const Report r = run(worker);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 300);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(tree("out"), (std::set<std::string>{}));
}

TEST_F(BatchWorkerTest, NameOfAPictureOnSomethingThatIsNoFileFailsAtOnce) {
    // A pipe would block the worker until a writer comes, a device would
    // fill the memory: both end the batch like any unreadable picture.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to a device", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        const std::string src = std::string("src-") + c.name;
        fs::create_directories(at(src));
        c.make(at(src + "/a.jpg"));
        BatchPicConvertThread worker("http://127.0.0.1:9/api/imagephd/", record(at(src), at("out"), "JPG", "PNG"),
                                     nullptr);
        const Report r = run(worker, 60000);
        if (!worker.isFinished()) {
            // Let a blocked reader see the end of the pipe, so the test can end.
            const int fd = ::open(at(src + "/a.jpg").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            worker.wait();
        }
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.code, 300) << c.name;
        EXPECT_EQ(r.count, 0) << c.name;
        EXPECT_EQ(r.reports, 1) << c.name;
    }
}
