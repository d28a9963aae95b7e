// The batch road from the window: checks, the run and its result texts.
#include <QTest>

#include <filesystem>
#include <functional>
#include <iostream>

#include "imaging/picture.h"
#include "mainform_fixture.h"
#include "support/bind_mount.h"
#include "support/scratch_files.h"

namespace fs = std::filesystem;

class BatchRoadTest : public MainFormTest {
protected:
    // Writes a 12 by 9 RGB pattern picture, encoded as `format`, to `relative` under the work
    // directory, creating any missing parent directories first. The default is jpeg; a caller
    // passes "png" to make a file that the JPG source filter should pass over.
    void picture(const QString& relative, const std::string& format = "jpeg") {
        const QString path = pathIn(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::writeBytes(path.toStdString(),
                                imaging::encodePicture(testsupport::patternPicture(12, 9, imaging::PixelMode::RGB),
                                                       format));
    }

    // Fills the four path and format fields of the batch page through their texts, so a test can
    // state formats by name, such as "JPG", rather than by combo index.
    void fillPage(const QString& src, const QString& srcFormat, const QString& tar, const QString& tarFormat) {
        form->edt_batchpicconv_srcpath->setText(src);
        form->cb_batchpicconv_srcformat->setCurrentText(srcFormat);
        form->edt_batchpicconv_tarpath->setText(tar);
        form->cb_batchpicconv_tarformat->setCurrentText(tarFormat);
    }

    // Counts the boxes before the click so that only a box raised by this run is returned. The
    // busy checks run right after the click, so they expect the click to return while the batch
    // still runs. After a 60 second timeout it returns an empty string, so the caller's text check
    // fails instead of reading a stale box.
    QString convertAndWaitForBox() {
        const std::size_t before = boxes.size();
        form->btn_batchpicconv_convert->click();
        EXPECT_FALSE(form->btn_batchpicconv_convert->isEnabled());
        EXPECT_EQ(form->btn_batchpicconv_convert->text(), "converting");
        EXPECT_FALSE(form->prb_batchpic_convert->isHidden());
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() > before; }, 60000));
        return boxes.size() > before ? boxes.back().text : QString();
    }

    // The resting state every finished batch must restore: the button is enabled again with its
    // start text, and the progress bar is hidden.
    void expectIdle() {
        EXPECT_TRUE(form->btn_batchpicconv_convert->isEnabled());
        EXPECT_EQ(form->btn_batchpicconv_convert->text(), "step7_convert_start");
        EXPECT_TRUE(form->prb_batchpic_convert->isHidden());
    }
};

// Each case fills the page just far enough to pass every earlier rule, so the single box names the
// first rule that fails. For example, "same directory" passes the source and format checks, and
// "in/sub/.." then resolves to the source itself.
TEST_F(BatchRoadTest, ValidationStopsAtTheFirstFailingRule) {
    QDir(workDir.path()).mkpath("in/sub");
    QDir(workDir.path()).mkpath("out");
    const QString in = pathIn("in");
    const QString out = pathIn("out");
    // The link lets the target name the source directory through another path, with a trailing
    // slash added in its case.
    ASSERT_TRUE(QFile::link(in, pathIn("in-link")));
    const auto custom = [](MainForm& f, int rule, int width, int height) {
        f.rb_batchpicconv_tar_customsize->setChecked(true);
        f.spb_batchpicconv_tar_sizeratio->setCurrentIndex(rule);
        f.spb_batchpicconv_tar_width->setValue(width);
        f.spb_batchpicconv_tar_height->setValue(height);
    };
    struct Case {
        const char* name;
        std::function<void(MainForm&)> setup;
        QString message;
        std::function<QWidget*(MainForm&)> focus;  // null: the focus stays
    };
    const std::vector<Case> cases = {
        {"nothing chosen", [](MainForm&) {}, "choose_will_convert_directory", nullptr},
        {"no source format", [&](MainForm& f) { f.edt_batchpicconv_srcpath->setText(in); },
         "choose_source_format", [](MainForm& f) { return f.cb_batchpicconv_srcformat; }},
        {"no target", [&](MainForm& f) { f.edt_batchpicconv_srcpath->setText(in); f.cb_batchpicconv_srcformat->setCurrentIndex(1); },
         "choose_converted_save_directory", nullptr},
        {"same directory", [&](MainForm& f) { f.edt_batchpicconv_srcpath->setText(in); f.cb_batchpicconv_srcformat->setCurrentIndex(1); f.edt_batchpicconv_tarpath->setText(in + "/sub/.."); },
         "picture_source_target_directory_same", [](MainForm& f) { return f.edt_batchpicconv_tarpath; }},
        {"link to the source", [&](MainForm& f) { f.edt_batchpicconv_srcpath->setText(in); f.cb_batchpicconv_srcformat->setCurrentIndex(1); f.edt_batchpicconv_tarpath->setText(pathIn("in-link") + "/"); },
         "picture_source_target_directory_same", [](MainForm& f) { return f.edt_batchpicconv_tarpath; }},
        {"no target format", [&](MainForm& f) { f.edt_batchpicconv_srcpath->setText(in); f.cb_batchpicconv_srcformat->setCurrentIndex(1); f.edt_batchpicconv_tarpath->setText(out); },
         "choose_target_format", [](MainForm& f) { return f.cb_batchpicconv_tarformat; }},
        {"width rules, width 0", [&](MainForm& f) { f.edt_batchpicconv_srcpath->setText(in); f.cb_batchpicconv_srcformat->setCurrentIndex(1); f.edt_batchpicconv_tarpath->setText(out); f.cb_batchpicconv_tarformat->setCurrentIndex(1); custom(f, 0, 0, 0); },
         "picture_width_invalid", [](MainForm& f) { return f.spb_batchpicconv_tar_width; }},
        {"both set, height 0", [&](MainForm& f) { f.edt_batchpicconv_srcpath->setText(in); f.cb_batchpicconv_srcformat->setCurrentIndex(1); f.edt_batchpicconv_tarpath->setText(out); f.cb_batchpicconv_tarformat->setCurrentIndex(1); custom(f, 2, 100, 0); },
         "picture_height_invalid", [](MainForm& f) { return f.spb_batchpicconv_tar_height; }},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // A fresh form per case keeps one case's field values from satisfying a later case's rule,
        // and clearing `boxes` makes the count check mean exactly one box per click.
        MainForm& f = makeForm();
        c.setup(f);
        // Focus is parked on the quality slider, so a case with a null `focus` proves the refusal
        // left the focus where it was.
        f.sld_batchpicconv_tar_quality->setFocus();
        f.btn_batchpicconv_convert->click();
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, c.message) << c.name;
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical) << c.name;
        EXPECT_EQ(f.focusWidget(), c.focus ? c.focus(f) : f.sld_batchpicconv_tar_quality) << c.name;
        // A refused check must leave the page idle: the button stays enabled and no progress bar
        // appears.
        EXPECT_TRUE(f.btn_batchpicconv_convert->isEnabled()) << c.name;
        EXPECT_TRUE(f.prb_batchpic_convert->isHidden()) << c.name;
    }
}

// The same directory under two paths whose real paths differ, and two
// directories whose inode numbers agree on different devices: the check
// goes by what they are. Each mount lives in a child of its own.
TEST_F(BatchRoadTest, SourceAndTargetAreToldApartByWhatTheyAre) {
    using Mount = std::function<std::string(const std::function<std::string()>&)>;
    // `mount` runs the body while its mount is live and returns the body's string, or a string
    // starting with `kCannotMount`. `expected` is "accepted " or "refused " followed by the first
    // box text.
    struct Case {
        const char* name;
        QString src;
        QString tar;
        Mount mount;
        std::string expected;
    };
    // Mount points and source directories must exist before any mount is made.
    for (const char* dir : {"in", "mnt/alias", "mnt/mirror", "mnt/read-only", "stick", "one", "two"})
        ASSERT_TRUE(QDir(workDir.path()).mkpath(dir));
    const auto path = [&](const char* relative) { return pathIn(relative).toStdString(); };
    const std::vector<Case> cases = {
        {"bind mount", pathIn("in"), pathIn("mnt/alias"),
         [&](const auto& body) { return testsupport::withBindMount(path("in"), path("mnt/alias"), body); },
         "refused picture_source_target_directory_same"},
        {"FUSE mirror", pathIn("in"), pathIn("mnt/mirror"),
         [&](const auto& body) { return testsupport::withFuseMirror(path("in"), path("mnt/mirror"), body); },
         "refused picture_source_target_directory_same"},
        // The probe file cannot go into the target; it goes into the source.
        {"read-only FUSE mirror", pathIn("in"), pathIn("mnt/read-only"),
         [&](const auto& body) {
             // The extra "-o ro" arguments make this mirror read-only, so nothing can be written
             // through the target path.
             return testsupport::withFuseMirror(path("in"), path("mnt/read-only"), body, {"-o", "ro"});
         },
         "refused picture_source_target_directory_same"},
        {"other letter case on exFAT", pathIn("stick/Photos"), pathIn("stick/photos"),
         [&](const auto& body) {
             // Photos is created inside the case-insensitive mount, so stick/photos names it only
             // through that mount. If mkpath fails, "no Photos" is returned, which matches no
             // expectation, so the case fails rather than being skipped.
             return testsupport::withCaseInsensitiveFuse(path("stick"), [&] {
                 return QDir().mkpath(pathIn("stick/Photos")) ? body() : std::string("no Photos");
             });
         },
         "refused picture_source_target_directory_same"},
        {"two tmpfs roots", pathIn("one"), pathIn("two"),
         [&](const auto& body) { return testsupport::withTmpfs({path("one"), path("two")}, body); }, "accepted "},
    };
    for (const Case& c : cases) {
        // The form is built and checked inside the body, so the check sees the mounted tree; the
        // answer joins the verdict with the first box text, or with nothing if no box appeared.
        const std::string answer = c.mount([&] {
            MainForm& f = makeForm();
            fillPage(c.src, "JPG", c.tar, "PNG");
            // The check is called directly instead of clicking, so no batch starts and the mount
            // can be taken down as soon as the body returns.
            const bool ok = f.checkBatchPicConvConvert().first;
            return (ok ? "accepted " : "refused ") + (boxes.empty() ? QString() : boxes[0].text).toStdString();
        });
        // `rfind` at position 0 is a prefix test: an environment that cannot mount reports this on
        // stderr and skips the case instead of failing it.
        if (answer.rfind(testsupport::kCannotMount, 0) == 0) {
            std::cerr << c.name << " skipped: " << answer << "\n";
            continue;
        }
        EXPECT_EQ(answer, c.expected) << c.name;
    }
    // Once every case has run, the source must hold no entries, dot-files included, so anything
    // the check writes there while comparing directories has to be removed again.
    EXPECT_EQ(QDir(pathIn("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A passing check returns the record that is handed on to the conversion, and it raises no box.
TEST_F(BatchRoadTest, RecordOfTheChecks) {
    QDir(workDir.path()).mkpath("in");
    MainForm& f = makeForm();
    f.token = QString("held");
    // The leading and trailing spaces must reach the record unchanged. The target lies inside the
    // source, and that is accepted.
    fillPage(" " + pathIn("in"), "JPG", pathIn("in/out") + " ", "TIFF");  // texts taken as they are
    f.rb_batchpicconv_tar_customsize->setChecked(true);
    f.spb_batchpicconv_tar_sizeratio->setCurrentIndex(1);
    f.spb_batchpicconv_tar_height->setValue(200);
    f.sld_batchpicconv_tar_quality->setValue(60);
    f.chk_batchpicconv_clarity->setChecked(true);
    auto [ok, record] = f.checkBatchPicConvConvert();
    ASSERT_TRUE(ok);
    // With only the height set, size_w stays 0 and size_ratio takes the chosen index 1. The
    // clarity box goes with isdeblur, ishd and issharpen all being true.
    const tlibrary::ConvertParams expected{
        {"machine_code", std::string(kTestMachineCode)}, {"token", std::string("held")},
        {"srcpath", (" " + pathIn("in")).toStdString()}, {"tarpath", (pathIn("in/out") + " ").toStdString()},
        {"srcformat", std::string("JPG")}, {"tarformat", std::string("TIFF")},
        {"srcpic", std::string()}, {"tarpic", std::string()},
        {"isremote", false}, {"isresize", true}, {"isdeblur", true}, {"ishd", true}, {"issharpen", true},
        {"size_ratio", std::int64_t{1}}, {"size_w", std::int64_t{0}}, {"size_h", std::int64_t{200}},
        {"quality", std::int64_t{60}}, {"sharpen_alpha", 1.5}, {"sharpen_beta", -0.5}};
    EXPECT_EQ(record, expected);
    EXPECT_TRUE(boxes.empty());
}

// Three JPEGs at depths 0, 1 and 2, plus a PNG that the JPG filter must skip.
TEST_F(BatchRoadTest, ConvertsATreeAndCountsTheFiles) {
    picture("in/a.jpg");
    picture("in/one/b.jpg");
    picture("in/one/two/c.jpg");
    picture("in/skip.png", "png");
    makeForm();
    fillPage(pathIn("in"), "JPG", pathIn("in/converted"), "WEBP");  // a target inside the source

    // On success the count is joined to the key with no space between them: 3 files give
    // "3numeric_file_succeed".
    EXPECT_EQ(convertAndWaitForBox(), "3numeric_file_succeed");
    EXPECT_EQ(boxes.back().icon, QMessageBox::Information);
    expectIdle();
    for (const char* out : {"in/converted/a.webp", "in/converted/one/b.webp", "in/converted/one/two/c.webp"})
        EXPECT_EQ(imaging::openPicture(pathIn(out).toStdString()).format, "webp") << out;
    // The PNG produced no output, and the nested folders are mirrored under the target.
    EXPECT_FALSE(QFile::exists(pathIn("in/converted/skip.webp")));

    // A second batch replaces the first one's threads.
    EXPECT_EQ(convertAndWaitForBox(), "3numeric_file_succeed");
}

// The test expects the broken file to be reached second, after one success. That holds if the
// converter walks the directory in the order `directory_iterator` yields here.
TEST_F(BatchRoadTest, FailureTellsHowFarItGot) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) picture(QString("in/") + name);
    std::vector<std::string> order;
    for (const auto& e : fs::directory_iterator(pathIn("in").toStdString())) order.push_back(e.path().string());
    // `writeFile` takes a path relative to the work directory, so the absolute path is made
    // relative first. The text "broken" replaces a valid picture with bytes that cannot be
    // decoded.
    writeFile(QString::fromStdString(fs::relative(order[1], workDir.path().toStdString()).string()), "broken");

    makeForm();
    fillPage(pathIn("in"), "JPG", pathIn("out"), "PNG");
    // On failure the count is followed by a space, as in "1 numeric_file_succeed. error_code 300".
    EXPECT_EQ(convertAndWaitForBox(), "1 numeric_file_succeed. error_code 300");
    EXPECT_EQ(boxes.back().icon, QMessageBox::Critical);
    expectIdle();
}

// Drives the finish handler directly across outcomes: 300 gives "error_code", 302 and 403 give
// "api_return_code_N" after the count, and 407 gives the code text alone without a count.
TEST_F(BatchRoadTest, FinishTexts) {
    MainForm& f = makeForm();
    struct Case {
        bool ok;
        int code;
        int count;
        QString text;
        QMessageBox::Icon icon;
        bool keepsToken;
    };
    const std::vector<Case> cases = {
        {true, 0, 12, "12numeric_file_succeed", QMessageBox::Information, true},
        {true, 0, 0, "0numeric_file_succeed", QMessageBox::Information, true},
        {false, 300, 3, "3 numeric_file_succeed. error_code 300", QMessageBox::Critical, true},
        {false, 302, 0, "0 numeric_file_succeed. api_return_code_302", QMessageBox::Critical, true},
        {false, 403, 2, "2 numeric_file_succeed. api_return_code_403", QMessageBox::Critical, false},
        {false, 407, 5, "api_return_code_407", QMessageBox::Critical, true},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // The token is set again on each pass because the 403 case expects it to be cleared.
        f.token = QString("t");
        // The page is put into its busy state first, so `expectIdle` proves the handler restores
        // it whatever the outcome.
        f.prb_batchpic_convert->show();
        f.btn_batchpicconv_convert->setEnabled(false);
        // The engine's message text never appears in any expected box text.
        f.batchPicConvertFinish(c.ok, c.code, c.count, "engine text never shown");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].icon, c.icon);
        EXPECT_EQ(f.token.has_value(), c.keepsToken) << c.code;
        expectIdle();
    }
}
