// The slots that keep the controls of the two conversion tabs consistent.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTimer>

#include "imaging/picture.h"
#include "mainform_fixture.h"
#include "support/picture_bytes.h"

namespace {

// Gathers one tab's width and height captions and boxes with its size rule combo box, so both tabs
// can run the same checks.
struct SizeRow {
    QLabel* widthCaption;
    QSpinBox* widthBox;
    QLabel* heightCaption;
    QSpinBox* heightBox;
    QComboBox* rule;
};

// Holds the arguments of the most recent file dialog call, plus a running count of calls.
struct DialogCall {
    QWidget* parent = nullptr;
    QString caption;
    QString dir;
    QString filter;
    // The count is never reset by answerFileDialogs, so it keeps growing across all dialogs
    // answered during one test.
    int count = 0;
};

}  // namespace

class PageControlsTest : public MainFormTest {
protected:
    // A real picture of the given size, written with Qt's own PNG writer.
    QString makePicture(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = pathIn(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Answers the open and save dialogs with `answer` and records the call.
    void answerFileDialogs(const QString& answer) {
        FileDialogs dialogs;
        const auto record = [this, answer](QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter) {
            // The call count is carried over from the previous record. A count that has not moved
            // after a click proves that no dialog was opened.
            lastDialog = DialogCall{parent, caption, dir, filter, lastDialog.count + 1};
            return answer;
        };
        // The same recorder serves both the open and the save dialog, so the count cannot tell
        // them apart.
        dialogs.getOpenFileName = record;
        dialogs.getSaveFileName = record;
        form->setFileDialogs(dialogs);
    }

    DialogCall lastDialog;
};

TEST_F(PageControlsTest, SizeRuleShowsOnlyTheBoxesThatCount) {
    MainForm& f = makeForm();
    const std::vector<SizeRow> tabs = {
        {f.lab_onepicconv_tar_width, f.spb_onepicconv_tar_width, f.lab_onepicconv_tar_height,
         f.spb_onepicconv_tar_height, f.spb_onepicconv_tar_sizeratio},
        {f.lab_batchpicconv_tar_width, f.spb_batchpicconv_tar_width, f.lab_batchpicconv_tar_height,
         f.spb_batchpicconv_tar_height, f.spb_batchpicconv_tar_sizeratio},
    };
    struct Case {
        int rule;
        bool widthShown;
        bool heightShown;
    };
    // The list starts and ends on rule 2, so the boxes hidden by rules 0 and 1 are seen shown
    // again.
    const std::vector<Case> cases = {{2, true, true}, {0, true, false}, {1, false, true}, {2, true, true}};
    for (const SizeRow& tab : tabs) {
        for (const Case& c : cases) {
            tab.rule->setCurrentIndex(c.rule);
            const std::string what = tab.rule->objectName().toStdString() + " rule " + std::to_string(c.rule);
            EXPECT_EQ(!tab.widthCaption->isHidden(), c.widthShown) << what;
            EXPECT_EQ(!tab.widthBox->isHidden(), c.widthShown) << what;
            EXPECT_EQ(!tab.heightCaption->isHidden(), c.heightShown) << what;
            EXPECT_EQ(!tab.heightBox->isHidden(), c.heightShown) << what;
        }
    }
}

TEST_F(PageControlsTest, SingleTabSwitchesSizeModeWithTheLastPictureSize) {
    MainForm& f = makeForm();
    f.rb_onepicconv_tar_customsize->click();
    // Switching to custom size resets the rule to 2, both dimensions. The boxes read 0 because no
    // picture has been read yet.
    EXPECT_EQ(f.spb_onepicconv_tar_sizeratio->currentIndex(), 2);
    EXPECT_TRUE(f.spb_onepicconv_tar_sizeratio->isEnabled());
    EXPECT_TRUE(f.spb_onepicconv_tar_width->isEnabled());
    EXPECT_TRUE(f.spb_onepicconv_tar_height->isEnabled());
    EXPECT_EQ(f.spb_onepicconv_tar_width->value(), 0);
    EXPECT_EQ(f.spb_onepicconv_tar_height->value(), 0);
    f.rb_onepicconv_tar_samesize->click();

    // A typed picture fills the boxes even while they are disabled.
    f.edt_onepicconv_srcpic->setText(makePicture("photo.png", 80, 60));
    // The picture's size is read only when editing finishes, not on every text change, so the
    // signal is emitted by hand.
    emit f.edt_onepicconv_srcpic->editingFinished();
    EXPECT_FALSE(f.spb_onepicconv_tar_width->isEnabled());
    EXPECT_EQ(f.onePicWidth, 80);
    EXPECT_EQ(f.onePicHeight, 60);
    EXPECT_EQ(f.spb_onepicconv_tar_width->value(), 80);
    EXPECT_EQ(f.spb_onepicconv_tar_height->value(), 60);

    f.spb_onepicconv_tar_width->setValue(5);
    f.spb_onepicconv_tar_height->setValue(7);
    f.rb_onepicconv_tar_customsize->click();
    // Switching to custom size refills the boxes from the stored picture size, overwriting the 5
    // and 7 typed while the boxes were disabled.
    EXPECT_EQ(f.spb_onepicconv_tar_width->value(), 80);
    EXPECT_EQ(f.spb_onepicconv_tar_height->value(), 60);
    EXPECT_TRUE(f.spb_onepicconv_tar_width->isEnabled());

    f.spb_onepicconv_tar_sizeratio->setCurrentIndex(0);
    f.rb_onepicconv_tar_samesize->click();
    EXPECT_FALSE(f.spb_onepicconv_tar_width->isEnabled());
    EXPECT_FALSE(f.spb_onepicconv_tar_height->isEnabled());
    EXPECT_FALSE(f.spb_onepicconv_tar_sizeratio->isEnabled());
    // Returning to keep size disables all three controls, resets the rule from 0 back to 2 and
    // restores the stored picture size.
    EXPECT_EQ(f.spb_onepicconv_tar_sizeratio->currentIndex(), 2);
    EXPECT_EQ(f.spb_onepicconv_tar_width->value(), 80);
    EXPECT_EQ(f.spb_onepicconv_tar_height->value(), 60);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageControlsTest, BatchTabSwitchesSizeModeWithEmptyBoxes) {
    MainForm& f = makeForm();
    for (QRadioButton* button : {f.rb_batchpicconv_tar_customsize, f.rb_batchpicconv_tar_samesize}) {
        // The values are set before every click, so each button is seen clearing them back to 0
        // and resetting the rule. The batch tab has no stored picture size to restore.
        f.spb_batchpicconv_tar_width->setValue(5);
        f.spb_batchpicconv_tar_height->setValue(7);
        f.spb_batchpicconv_tar_sizeratio->setCurrentIndex(1);
        button->click();
        const bool custom = button == f.rb_batchpicconv_tar_customsize;
        const std::string what = button->objectName().toStdString();
        EXPECT_EQ(f.spb_batchpicconv_tar_width->value(), 0) << what;
        EXPECT_EQ(f.spb_batchpicconv_tar_height->value(), 0) << what;
        EXPECT_EQ(f.spb_batchpicconv_tar_sizeratio->currentIndex(), 2) << what;
        EXPECT_EQ(f.spb_batchpicconv_tar_width->isEnabled(), custom) << what;
        EXPECT_EQ(f.spb_batchpicconv_tar_height->isEnabled(), custom) << what;
        EXPECT_EQ(f.spb_batchpicconv_tar_sizeratio->isEnabled(), custom) << what;
    }
}

TEST_F(PageControlsTest, QualityLabelsFollowTheirSliders) {
    MainForm& f = makeForm();
    f.sld_onepicconv_tar_quality->setValue(10);
    EXPECT_EQ(f.lab_onepicconv_tar_quality->text(), "10");
    // Each label follows only its own slider, and the batch label keeps the slider's default of
    // 100.
    EXPECT_EQ(f.lab_batchpicconv_tar_quality->text(), "100");
    f.sld_batchpicconv_tar_quality->setValue(75);
    EXPECT_EQ(f.lab_batchpicconv_tar_quality->text(), "75");
    EXPECT_EQ(f.lab_onepicconv_tar_quality->text(), "10");
    f.sld_batchpicconv_tar_quality->setValue(10);
    EXPECT_EQ(f.lab_batchpicconv_tar_quality->text(), "10");
}

TEST_F(PageControlsTest, SourceValidityGoesByExistingFileAndExtension) {
    MainForm& f = makeForm();
    // Every file has junk contents, so validity here depends only on the file existing and on its
    // extension, not on whether it decodes.
    for (const char* name : {"PHOTO.JPG", "a.jpeg", "a.b.png", ".x.webp", "a.tif", "a.jpe", ".png", "a.", "gif"}) {
        writeFile(name, "not a picture at all");
    }
    ASSERT_TRUE(QDir(workDir.path()).mkdir("dir.png"));
    struct Case {
        QString path;
        bool valid;
    };
    // The suffix is compared regardless of case, and jpg, jpeg, png and webp are accepted here
    // while tif and jpe are not. A name that is only .png, a name ending in a dot, a directory, a
    // missing file, a web address and an empty path are all invalid.
    const std::vector<Case> cases = {
        {pathIn("PHOTO.JPG"), true},
        {pathIn("a.jpeg"), true},
        {pathIn("a.b.png"), true},
        {pathIn(".x.webp"), true},
        {pathIn("a.tif"), false},
        {pathIn("a.jpe"), false},
        {pathIn(".png"), false},
        {pathIn("a."), false},
        {pathIn("gif"), false},
        {pathIn("dir.png"), false},
        {pathIn("missing.png"), false},
        {QStringLiteral("http://example.com/a.png"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        // The path is streamed as the failure message, so a failing row names its file.
        EXPECT_EQ(f.isSrcPicValid(c.path), c.valid) << c.path.toStdString();
    }
}

TEST_F(PageControlsTest, TypedSourceIsReadWithoutItsBlanks) {
    MainForm& f = makeForm();
    const QString typed = "  " + makePicture("UPPER.PNG", 32, 24) + "  ";
    f.edt_onepicconv_srcpic->setText(typed);
    emit f.edt_onepicconv_srcpic->editingFinished();
    // The blanks are trimmed only for reading the picture; the field keeps exactly what was typed.
    EXPECT_EQ(f.edt_onepicconv_srcpic->text(), typed);
    EXPECT_EQ(f.spb_onepicconv_tar_width->value(), 32);
    EXPECT_EQ(f.spb_onepicconv_tar_height->value(), 24);

    // Neither a web address nor a missing file says anything or changes the size.
    for (const QString& text : {QStringLiteral("http://example.com/p.png"), pathIn("missing.png")}) {
        f.edt_onepicconv_srcpic->setText(text);
        emit f.edt_onepicconv_srcpic->editingFinished();
        // The size from the last readable picture, 32 x 24, stays in both the stored values and
        // the boxes.
        EXPECT_EQ(f.onePicWidth, 32);
        EXPECT_EQ(f.spb_onepicconv_tar_height->value(), 24);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageControlsTest, UnreadablePictureIsReportedAndChangesNoSize) {
    MainForm& f = makeForm();
    writeFile("broken.png", "not a picture at all");
    f.edt_onepicconv_srcpic->setText(pathIn("broken.png"));
    emit f.edt_onepicconv_srcpic->editingFinished();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, "picture_cant_open");
    EXPECT_EQ(boxes[0].title, "mesbox_title_hint");
    EXPECT_EQ(boxes[0].buttonText, "mesbox_btn_ok");
    // The stored size stays 0 because no picture had been read before the broken one.
    EXPECT_EQ(f.onePicWidth, 0);
    EXPECT_EQ(f.spb_onepicconv_tar_width->value(), 0);
}

// The size comes from the header alone: a picture whose pixels are cut off,
// or far too many to decode on the window's thread, still shows its size. A
// photo tagged to be turned a quarter shows its upright size.
TEST_F(PageControlsTest, SizeIsReadFromTheHeaderAlone) {
    MainForm& f = makeForm();
    imaging::Picture small(64, 48, imaging::PixelMode::RGB);
    const std::vector<std::uint8_t> jpeg = imaging::encodePicture(small, "jpeg");
    // The layout is an APP1 marker, two length bytes, then the six-byte Exif header, which the
    // TIFF data with orientation 6 follows.
    std::vector<std::uint8_t> exif = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    const std::vector<std::uint8_t> tiff = picture_bytes::exifWithOrientation(6);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    // The segment length counts the length bytes and everything after them, but not the two marker
    // bytes. Only the low length byte is written, so the whole segment must stay under 256 bytes.
    exif[3] = static_cast<std::uint8_t>(exif.size() - 2);
    std::vector<std::uint8_t> tagged = jpeg;
    // The segment is inserted right after the two-byte start-of-image marker, ahead of the
    // encoder's own segments.
    tagged.insert(tagged.begin() + 2, exif.begin(), exif.end());
    picture_bytes::BitmapSpec large;  // 8000 x 6000 pixels announced, none stored
    large.width = 8000, large.height = 6000, large.bits = 24;
    const std::vector<std::uint8_t> bmp = picture_bytes::bmpBytes(large);
    const struct {
        QString name;
        QByteArray bytes;
        int width;
        int height;
        bool throughDialog;
    } cases[] = {
        {"cut.jpg", QByteArray(reinterpret_cast<const char*>(jpeg.data()), 300), 64, 48, false},
        {"portrait.jpg", QByteArray(reinterpret_cast<const char*>(tagged.data()), static_cast<int>(tagged.size())), 48,
         64, false},
        {"HEADER_ONLY.BMP", QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<int>(bmp.size())), 8000,
         6000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        writeFile(c.name, c.bytes);
        if (c.throughDialog) {
            // The header-only bitmap goes through the open dialog path, so that path is also seen
            // reading the size from the header.
            answerFileDialogs(pathIn(c.name));
            f.btn_onepicconv_selsrcpath->click();
        } else {
            f.edt_onepicconv_srcpic->setText(pathIn(c.name));
            emit f.edt_onepicconv_srcpic->editingFinished();
        }
        EXPECT_EQ(f.onePicWidth, c.width);
        // The size is stored and also copied into the boxes, even though the page is in keep-size
        // mode.
        EXPECT_EQ(f.onePicHeight, c.height);
        EXPECT_EQ(f.spb_onepicconv_tar_width->value(), c.width);
        EXPECT_EQ(f.spb_onepicconv_tar_height->value(), c.height);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageControlsTest, OpenDialogOffersAllFilesThenEachSourceFormat) {
    MainForm& f = makeForm();
    f.edt_onepicconv_srcpic->setText("previous");

    answerFileDialogs(QString());
    f.btn_onepicconv_selsrcpath->click();
    // A cancelled open dialog still counts as a call, but it must leave the previous field text
    // and show no box.
    EXPECT_EQ(lastDialog.count, 1);
    EXPECT_EQ(lastDialog.parent, &f);
    EXPECT_EQ(lastDialog.caption, "filedialog_title_selectfile");
    EXPECT_TRUE(lastDialog.dir.isEmpty());
    // The filter lists all files first, then one entry per source format, joined by double
    // semicolons.
    EXPECT_EQ(lastDialog.filter, "filefilter_all_file (*.*);;JPG (*.jpg);;JPEG (*.jpeg);;PNG (*.png);;BMP (*.bmp);;"
                                 "WEBP (*.webp);;ICO (*.ico);;TGA (*.tga);;TIFF (*.tiff)");
    EXPECT_EQ(f.edt_onepicconv_srcpic->text(), "previous");
    EXPECT_TRUE(boxes.empty());

    writeFile("anim.gif", "GIF89a");
    // The GIF passes the dialog but is not a convertible source. It produces an information box,
    // not a critical one, and the field keeps its old text.
    answerFileDialogs(pathIn("anim.gif"));
    f.btn_onepicconv_selsrcpath->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, "choose_picture_cant_convert");
    EXPECT_EQ(boxes[0].title, "mesbox_title_hint");
    EXPECT_EQ(boxes[0].buttonText, "mesbox_btn_ok");
    EXPECT_EQ(f.edt_onepicconv_srcpic->text(), "previous");

    const QString picture = makePicture("chosen.png", 40, 30);
    answerFileDialogs(picture);
    f.btn_onepicconv_selsrcpath->click();
    // A convertible choice adds no box, so the count stays at the one left by the GIF.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(f.edt_onepicconv_srcpic->text(), picture);
    EXPECT_EQ(f.onePicWidth, 40);
    EXPECT_EQ(f.onePicHeight, 30);
    EXPECT_EQ(f.spb_onepicconv_tar_width->value(), 40);
    EXPECT_EQ(f.spb_onepicconv_tar_height->value(), 30);
}

TEST_F(PageControlsTest, SaveDialogNeedsATargetFormatFirst) {
    MainForm& f = makeForm();
    // The window is shown so that moving the focus to the format box can be observed.
    f.show();
    answerFileDialogs(pathIn("out.eps"));
    f.btn_onepicconv_seltarpath->click();
    // Without a target format, the save dialog is never opened and a critical box is shown
    // instead.
    EXPECT_EQ(lastDialog.count, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, "choose_convert_format");
    EXPECT_EQ(f.focusWidget(), f.cb_onepicconv_format);
    EXPECT_TRUE(f.edt_onepicconv_tarpic->text().isEmpty());

    f.cb_onepicconv_format->setCurrentText("EPS");
    f.btn_onepicconv_seltarpath->click();
    EXPECT_EQ(lastDialog.count, 1);
    EXPECT_EQ(lastDialog.parent, &f);
    EXPECT_EQ(lastDialog.caption, "save");
    EXPECT_TRUE(lastDialog.dir.isEmpty());
    // The filter holds only the chosen format, with its lowercased name as the extension.
    EXPECT_EQ(lastDialog.filter, "EPS (*.eps)");
    EXPECT_EQ(f.edt_onepicconv_tarpic->text(), pathIn("out.eps"));

    // A cancelled dialog empties the field.
    answerFileDialogs(QString());
    // The cancelled save dialog is counted as a second call, and it clears the field that the
    // first dialog filled.
    f.btn_onepicconv_seltarpath->click();
    EXPECT_TRUE(f.edt_onepicconv_tarpic->text().isEmpty());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PageControlsTest, SaveDialogGivesATypedNameTheFormatsExtension) {
    // The window's own save dialog, answered by typing a name into it: the
    // extension decides the written format, so a bare name must get one.
    MainForm& f = makeForm();
    f.cb_onepicconv_format->setCurrentText("EPS");
    const std::vector<std::pair<QString, QString>> cases = {
        {"photo", "photo.eps"}, {"photo.eps", "photo.eps"}, {"photo.png", "photo.png"}};
    for (const auto& [typed, expected] : cases) {
        // A real file dialog runs its own modal loop and blocks the click. This timer therefore
        // polls every 10 ms until the dialog is the active modal widget, then types the name and
        // accepts.
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            // Until the dialog opens, the active modal widget is null or is not a file dialog, so
            // the timer keeps polling.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            typist.stop();
            // Typed into the name field: selectFile() leaves that field alone
            // once it has the focus, and the dialog would then stay open.
            auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!nameField) {
                ADD_FAILURE() << "the save dialog has no name field";
                // Rejecting the dialog lets the blocked click return, so a missing name field
                // fails this case instead of hanging the test.
                dialog->reject();
                return;
            }
            nameField->setText(pathIn(typed));
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        typist.start(10);
        f.btn_onepicconv_seltarpath->click();
        // A bare name gets the format's extension, a name that already has it is kept, and a name
        // with another extension keeps that extension unchanged.
        EXPECT_EQ(f.edt_onepicconv_tarpic->text(), pathIn(expected)) << typed.toStdString();
    }
    EXPECT_TRUE(boxes.empty());
    // A filter with a single pattern gives that pattern's extension. The all-files filter, *.*, or
    // a filter string holding several filters gives no extension.
    EXPECT_EQ(defaultSuffixOfFilter("TIFF (*.tiff)"), "tiff");
    EXPECT_EQ(defaultSuffixOfFilter("all (*.*);;PNG (*.png)"), "");
}

TEST_F(PageControlsTest, AnotherTargetFormatEmptiesTheTarget) {
    MainForm& f = makeForm();
    f.cb_onepicconv_format->setCurrentText("PNG");
    f.edt_onepicconv_tarpic->setText("/tmp/out.png");
    f.cb_onepicconv_format->setCurrentText("JPG");
    // Changing the target format clears a target path chosen for the old format.
    EXPECT_TRUE(f.edt_onepicconv_tarpic->text().isEmpty());
}
