// The window as the constructor leaves it, the service URLs, the texts with
// and without translations, a start-up that fails, and the started program's
// signal settings.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QVariant>

#include <chrono>
#include <csignal>
#include <stdexcept>

#include "app/window_placement.h"
#include "mainform_fixture.h"
#include "tlibrary/define.h"

namespace {

// Holding both values as QVariant lets rows of different types (strings, sizes, points, booleans,
// numbers) share one table and one comparison loop.
struct StateRow {
    const char* what;
    QVariant actual;
    QVariant expected;
};

// The built-in service root, as a QString for comparing with the form's URLs.
QString apiDomain() { return QString::fromStdString(tlibrary::API_DOMAIN); }

}  // namespace

// The clipboard is filled before the form is built, so the "clipboard" row shows that construction
// leaves it empty.
TEST_F(MainFormTest, StartUpStateMatchesTheTable) {
    QGuiApplication::clipboard()->setText(QStringLiteral("left over"));
    MainForm& f = makeForm();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Halves rounding toward negative infinity, while C++ division truncates toward zero:
    // floorHalf(-25) is -((25+1)/2) = -13, where -25/2 is -12. Positive values divide as usual.
    const auto floorHalf = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };

    // The window is fixed at 626x550 and centred on the primary screen. A format combo's count is
    // one placeholder plus its formats: 10 for the target lists and 9 for batch source, which has
    // no EPS.
    const std::vector<StateRow> rows = {
        {"clipboard", QGuiApplication::clipboard()->text(), QString()},
        {"window minimum size", f.minimumSize(), QSize(626, 550)},
        {"window maximum size", f.maximumSize(), QSize(626, 550)},
        {"window position", f.pos(), QPoint(floorHalf(screen.width() - 626), floorHalf(screen.height() - 550))},
        {"window title", f.windowTitle(), QStringLiteral("image conversion")},
        {"current page", f.tab_convert->currentIndex(), 0},
        {"single format index", f.cb_onepicconv_format->currentIndex(), 0},
        {"single format count", f.cb_onepicconv_format->count(), 10},
        {"batch source format index", f.cb_batchpicconv_srcformat->currentIndex(), 0},
        {"batch source format count", f.cb_batchpicconv_srcformat->count(), 9},
        {"batch target format index", f.cb_batchpicconv_tarformat->currentIndex(), 0},
        {"batch target format count", f.cb_batchpicconv_tarformat->count(), 10},
        {"single size rule index", f.spb_onepicconv_tar_sizeratio->currentIndex(), 0},
        {"single size rule enabled", f.spb_onepicconv_tar_sizeratio->isEnabled(), false},
        {"batch size rule index", f.spb_batchpicconv_tar_sizeratio->currentIndex(), 0},
        {"batch size rule enabled", f.spb_batchpicconv_tar_sizeratio->isEnabled(), false},
        {"single keep size", f.rb_onepicconv_tar_samesize->isChecked(), true},
        {"single custom size", f.rb_onepicconv_tar_customsize->isChecked(), false},
        {"batch keep size", f.rb_batchpicconv_tar_samesize->isChecked(), true},
        {"batch custom size", f.rb_batchpicconv_tar_customsize->isChecked(), false},
        {"single width", f.spb_onepicconv_tar_width->value(), 0},
        {"single width enabled", f.spb_onepicconv_tar_width->isEnabled(), false},
        {"single height", f.spb_onepicconv_tar_height->value(), 0},
        {"single height enabled", f.spb_onepicconv_tar_height->isEnabled(), false},
        {"batch width", f.spb_batchpicconv_tar_width->value(), 0},
        {"batch width enabled", f.spb_batchpicconv_tar_width->isEnabled(), false},
        {"batch height", f.spb_batchpicconv_tar_height->value(), 0},
        {"batch height enabled", f.spb_batchpicconv_tar_height->isEnabled(), false},
        {"single quality", f.sld_onepicconv_tar_quality->value(), 100},
        {"single quality label", f.lab_onepicconv_tar_quality->text(), QStringLiteral("100")},
        {"batch quality", f.sld_batchpicconv_tar_quality->value(), 100},
        {"batch quality label", f.lab_batchpicconv_tar_quality->text(), QStringLiteral("100")},
        {"source field", f.edt_onepicconv_srcpic->text(), QString()},
        {"source field read-only", f.edt_onepicconv_srcpic->isReadOnly(), false},
        {"target field", f.edt_onepicconv_tarpic->text(), QString()},
        {"target field read-only", f.edt_onepicconv_tarpic->isReadOnly(), true},
        {"batch source field", f.edt_batchpicconv_srcpath->text(), QString()},
        {"batch source field read-only", f.edt_batchpicconv_srcpath->isReadOnly(), true},
        {"batch target field", f.edt_batchpicconv_tarpath->text(), QString()},
        {"batch target field read-only", f.edt_batchpicconv_tarpath->isReadOnly(), true},
        {"single clarity checked", f.chk_onepicconv_clarity->isChecked(), false},
        {"single clarity enabled", f.chk_onepicconv_clarity->isEnabled(), false},
        {"batch clarity checked", f.chk_batchpicconv_clarity->isChecked(), false},
        {"batch clarity enabled", f.chk_batchpicconv_clarity->isEnabled(), false},
        {"single alpha", f.spb_onepicconv_sharpen_alpha->value(), 1.5},
        {"single alpha enabled", f.spb_onepicconv_sharpen_alpha->isEnabled(), false},
        {"single beta", f.spb_onepicconv_sharpen_beta->value(), -0.5},
        {"single beta enabled", f.spb_onepicconv_sharpen_beta->isEnabled(), false},
        {"batch alpha", f.spb_batchpicconv_sharpen_alpha->value(), 1.5},
        {"batch alpha enabled", f.spb_batchpicconv_sharpen_alpha->isEnabled(), false},
        {"batch beta", f.spb_batchpicconv_sharpen_beta->value(), -0.5},
        {"batch beta enabled", f.spb_batchpicconv_sharpen_beta->isEnabled(), false},
        {"single default button enabled", f.btn_onepicconv_clarity_defval->isEnabled(), true},
        {"batch default button enabled", f.btn_batchpicconv_clarity_defval->isEnabled(), true},
        {"single source button enabled", f.btn_onepicconv_selsrcpath->isEnabled(), true},
        {"single target button enabled", f.btn_onepicconv_seltarpath->isEnabled(), true},
        {"single convert enabled", f.btn_onepicconv_convert->isEnabled(), true},
        {"batch source button enabled", f.btn_batchpicconv_selsrcpath->isEnabled(), true},
        {"batch target button enabled", f.btn_batchpicconv_seltarpath->isEnabled(), true},
        {"batch convert enabled", f.btn_batchpicconv_convert->isEnabled(), true},
        {"save button enabled", f.btn_config_save->isEnabled(), true},
        {"single progress hidden", f.prb_onepic_convert->isHidden(), true},
        {"single progress geometry", f.prb_onepic_convert->geometry(), QRect(8, 480, 600, 23)},
        {"batch progress hidden", f.prb_batchpic_convert->isHidden(), true},
        {"batch progress geometry", f.prb_batchpic_convert->geometry(), QRect(8, 480, 600, 23)},
        {"settings field", f.edt_config_api_url->text(), QString()},
        {"picture width", f.onePicWidth, 0},
        {"picture height", f.onePicHeight, 0},
        {"token held", f.token.has_value(), false},
        {"machine code", f.machineCode, QString::fromLatin1(kTestMachineCode)},
        {"root path", f.rootPath, workRoot()},
        {"HD address", f.api_url_imagehd, apiDomain() + QStringLiteral("api/imagephd/")},
        {"token address", f.api_url_gettoken, apiDomain() + QStringLiteral("api/getcoken/")},
        {"language", f.lang, QStringLiteral("zh_cn")},
        {"translation path", f.langPath, workRoot() + QStringLiteral("lang/12/")},
        {"translation file", f.langFile, workRoot() + QStringLiteral("lang/12/zh_cn.qm")},
        {"source formats", f.srcPicFormats, QStringList{"JPG", "JPEG", "PNG", "BMP", "WEBP", "ICO", "TGA", "TIFF"}},
        {"target formats", f.tarPicFormats,
         QStringList{"JPG", "JPEG", "PNG", "BMP", "WEBP", "ICO", "EPS", "TGA", "TIFF"}},
    };
    // On a mismatch the row label and the actual value as text are printed, since the QVariant
    // comparison alone does not name the row.
    for (const StateRow& row : rows) {
        EXPECT_EQ(row.actual, row.expected) << row.what << ": " << row.actual.toString().toStdString();
    }
    // A normal start-up must show no message box.
    EXPECT_TRUE(boxes.empty());
}

// A non-empty api in [system] is shown in the field as written and gets a trailing slash if it has
// none. An empty api, or an api in another section, leaves the field empty and falls back to the
// built-in domain. A missing language falls back to zh_cn.
TEST_F(MainFormTest, ServiceAddressesComeFromSystemIni) {
    struct Case {
        QByteArray ini;
        QString field;
        QString root;
        QString language;
    };
    const std::vector<Case> cases = {
        {"[system]\napi = http://a.example/x\nlanguage = en\n", "http://a.example/x", "http://a.example/x/", "en"},
        {"[system]\napi = http://a.example/\n", "http://a.example/", "http://a.example/", "zh_cn"},
        {"[system]\napi =\nlanguage = zh_cn\n", "", apiDomain(), "zh_cn"},
        {"[other]\napi = http://ignored.example/\n", "", apiDomain(), "zh_cn"},
    };
    for (const Case& c : cases) {
        writeFile("system.ini", c.ini);
        MainForm& f = makeForm();
        EXPECT_EQ(f.edt_config_api_url->text(), c.field) << c.ini.constData();
        EXPECT_EQ(f.api_url_imagehd, c.root + "api/imagephd/") << c.ini.constData();
        EXPECT_EQ(f.api_url_gettoken, c.root + "api/getcoken/") << c.ini.constData();
        // The translation file name is the root, then "lang/12/", then the language, then ".qm".
        EXPECT_EQ(f.langFile, workRoot() + "lang/12/" + c.language + ".qm") << c.ini.constData();
    }
}

// Only the screen's width and height count, not its origin. 1920x1080 gives ((1920-626)/2,
// (1080-550)/2) = (647, 265). The screen at (1920, 100) sized 1280x1024 gives (327, 237), not
// shifted by its origin. Screens smaller than the window give negative positions: 625x549 gives
// floor(-1/2) = -1 on each axis.
TEST(WindowPlacement, CentresByFloorDivisionWithoutTheScreenOrigin) {
    struct Case {
        QRect screen;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {QRect(0, 0, 1920, 1080), QPoint(647, 265)},
        {QRect(0, 0, 1365, 768), QPoint(369, 109)},
        {QRect(0, 0, 600, 500), QPoint(-13, -25)},
        {QRect(0, 0, 625, 549), QPoint(-1, -1)},
        {QRect(1920, 100, 1280, 1024), QPoint(327, 237)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centredPosition(c.screen, QSize(626, 550)), c.expected) << c.screen.width() << "x"
                                                                          << c.screen.height();
    }
}

// With no .qm file every translated text falls back to its source key. The window title is the one
// literal text.
TEST_F(MainFormTest, WithoutTranslationEveryTextShowsItsKey) {
    MainForm& f = makeForm();
    EXPECT_EQ(f.windowTitle(), "image conversion");
    EXPECT_EQ(f.tab_convert->tabText(0), "tab_item_single_convert");
    EXPECT_EQ(f.tab_convert->tabText(1), "tab_item_batch_convert");
    EXPECT_EQ(f.tab_convert->tabText(2), "tab_item_config");
    EXPECT_EQ(f.tab_convert->tabText(3), "tab_item_clientservice");

    // Each format list starts with a "choose" key, followed by format names that are not
    // translated.
    const QStringList single{"cb_onepicconv_format_choose", "JPG", "JPEG", "PNG", "BMP",
                             "WEBP", "ICO", "EPS", "TGA", "TIFF"};
    const QStringList batchSource{"cb_batchpicconv_srcformat_choose", "JPG", "JPEG", "PNG", "BMP",
                                  "WEBP", "ICO", "TGA", "TIFF"};
    const QStringList batchTarget{"cb_batchpicconv_tarformat_choose", "JPG", "JPEG", "PNG", "BMP",
                                  "WEBP", "ICO", "EPS", "TGA", "TIFF"};
    const QStringList rules{"tar_customsize_width_ratio", "tar_customsize_height_ratio", "tar_customsize_set_size"};
    // Collects a combo box's item texts in order, so a whole list is compared in one expectation.
    const auto items = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(f.cb_onepicconv_format), single);
    EXPECT_EQ(items(f.cb_batchpicconv_srcformat), batchSource);
    EXPECT_EQ(items(f.cb_batchpicconv_tarformat), batchTarget);
    EXPECT_EQ(items(f.spb_onepicconv_tar_sizeratio), rules);
    EXPECT_EQ(items(f.spb_batchpicconv_tar_sizeratio), rules);

    // Every caption is its widget's own object name.
    const QList<QWidget*> captioned = {
        f.lab_onepicconv_step1_remark, f.btn_onepicconv_selsrcpath, f.lab_onepicconv_step2_remark,
        f.lab_onepicconv_step3_remark, f.btn_onepicconv_seltarpath, f.lab_onepicconv_step4_remark,
        f.rb_onepicconv_tar_samesize, f.rb_onepicconv_tar_customsize, f.lab_onepicconv_tar_width,
        f.lab_onepicconv_tar_height, f.lab_onepicconv_step5_remark, f.btn_onepicconv_clarity_defval,
        f.lab_onepicconv_sharpen_alpha_remark, f.lab_onepicconv_sharpen_beta_remark,
        f.lab_onepicconv_tar_quality_remark, f.lab_onepicconv_tar_quality_low, f.lab_onepicconv_tar_quality_high,
        f.btn_onepicconv_convert, f.lab_batchpicconv_step1_remark, f.btn_batchpicconv_selsrcpath,
        f.lab_batchpicconv_step2_remark, f.lab_batchpicconv_step3_remark, f.btn_batchpicconv_seltarpath,
        f.lab_batchpicconv_step4_remark, f.lab_batchpicconv_step5_remark, f.rb_batchpicconv_tar_samesize,
        f.rb_batchpicconv_tar_customsize, f.lab_batchpicconv_tar_width, f.lab_batchpicconv_tar_height,
        f.lab_batchpicconv_step6_remark, f.btn_batchpicconv_clarity_defval, f.lab_batchpicconv_sharpen_alpha_remark,
        f.lab_batchpicconv_sharpen_beta_remark, f.lab_batchpicconv_tar_quality_remark,
        f.lab_batchpicconv_tar_quality_low, f.lab_batchpicconv_tar_quality_high, f.btn_batchpicconv_convert,
        f.lab_config_api, f.btn_config_save,
    };
    // Fixing the count makes a dropped or duplicated entry show up here instead of quietly
    // shrinking the check.
    ASSERT_EQ(captioned.size(), 39);
    for (QWidget* widget : captioned) {
        // Reading the "text" property works the same for labels, push buttons and radio buttons.
        // An invalid value means the widget has no such property, and the assertion names it.
        const QVariant text = widget->property("text");
        ASSERT_TRUE(text.isValid()) << widget->objectName().toStdString();
        EXPECT_EQ(text.toString(), widget->objectName());
    }
    // The contact box is checked by its plain text, because it is not read through the "text"
    // property.
    EXPECT_EQ(f.txt_clientservice_contact->toPlainText(), "txt_clientservice_contact");
}

// PICCONV_BUILD_DIR is a build-time path whose lang/12/ directory holds the built .qm files. The
// default language zh_cn must load Chinese texts; a system.ini with language en must then load
// English ones.
TEST_F(MainFormTest, TranslationsBuiltBesideTheProgramAreFound) {
    const QString buildRoot = QStringLiteral(PICCONV_BUILD_DIR "/");
    {
        // The block keeps this first reference to the default-language checks, before system.ini
        // is written and a second form is made.
        MainForm& f = makeForm(buildRoot);
        EXPECT_EQ(f.tab_convert->tabText(0), QStringLiteral("单张图片转换"));
        EXPECT_EQ(f.cb_onepicconv_format->itemText(0), QStringLiteral("==请选择=="));
        EXPECT_EQ(f.btn_onepicconv_convert->text(), QStringLiteral("第 6 步：开始转换"));
        // The static MainForm::tr is translated too, so the translation is installed for the whole
        // application and not only for the window.
        EXPECT_EQ(MainForm::tr("mesbox_btn_ok"), QStringLiteral("确定"));
        // The contact text is markup, shown as rich text rather than as tags.
        EXPECT_TRUE(f.txt_clientservice_contact->toPlainText().contains(QStringLiteral("picconvert-support")));
        // No "<p" in the plain text means the markup was rendered, not shown as literal tags.
        EXPECT_FALSE(f.txt_clientservice_contact->toPlainText().contains(QStringLiteral("<p")));
    }
    writeFile("system.ini", "[system]\nlanguage = en\n");
    MainForm& f = makeForm(buildRoot);
    EXPECT_EQ(f.tab_convert->tabText(0), QStringLiteral("Single picture"));
    EXPECT_EQ(f.spb_batchpicconv_tar_sizeratio->itemText(2), QStringLiteral("Exact size"));
    EXPECT_EQ(MainForm::tr("mesbox_btn_ok"), QStringLiteral("OK"));
}

// The file is the language name plus ".qm" and nothing else: a name without
// its own file shows the keys, never the file of a shorter name.
TEST_F(MainFormTest, OnlyTheNamedLanguagesFileIsLoaded) {
    const QString buildRoot = QStringLiteral(PICCONV_BUILD_DIR "/");
    struct Case {
        const char* language;
        const char* tabTitle;
        const char* okButton;
    };
    // "en" loads its own file. Names that only extend or contain "en" or "zh_cn" find no file and
    // fall back to keys.
    const std::vector<Case> cases = {
        {"en", "Single picture", "OK"},
        {"en_us", "tab_item_single_convert", "mesbox_btn_ok"},
        {"en.qm", "tab_item_single_convert", "mesbox_btn_ok"},
        {"zh_cn_tw", "tab_item_single_convert", "mesbox_btn_ok"},
    };
    for (const Case& c : cases) {
        form.reset();  // its translator would answer for the next window
        writeFile("system.ini", QByteArray("[system]\nlanguage = ") + c.language + "\n");
        MainForm& f = makeForm(buildRoot);
        // The path is built by plain concatenation whether or not the file exists, so "en.qm"
        // gives "lang/12/en.qm.qm".
        EXPECT_EQ(f.langFile, buildRoot + "lang/12/" + c.language + ".qm") << c.language;
        EXPECT_EQ(f.tab_convert->tabText(0).toStdString(), c.tabTitle) << c.language;
        EXPECT_EQ(MainForm::tr("mesbox_btn_ok").toStdString(), c.okButton) << c.language;
    }
}

// The constructor takes the root path and a function that supplies the machine code. An exception
// from that function propagates out of the constructor.
TEST_F(MainFormTest, ConstructionFailsWhenTheMachineCodeCannotBeRead) {
    EXPECT_THROW(MainForm(workRoot(), []() -> std::string { throw std::runtime_error("no disk"); }),
                 std::runtime_error);
}

// A key before any section header makes the file malformed, and the constructor throws.
TEST_F(MainFormTest, ConstructionFailsOnAMalformedSystemIni) {
    writeFile("system.ini", "api = before any section\n[system]\n");
    EXPECT_THROW(makeForm(), std::exception);
}

// Runs the real program as a separate process in the work directory. Each failure must end it
// normally with exit code 1 and write nothing to standard error.
TEST_F(MainFormTest, FailedStartUpEndsTheProgramWithExitCodeOne) {
    struct Case {
        const char* what;
        QByteArray ini;
        QString platform;
    };
    const std::vector<Case> cases = {
        {"malformed system.ini", "api = before any section\n[system]\n", "offscreen"},
        {"the same section twice", "[system]\napi =\n[system]\nlanguage = en\n", "offscreen"},
        {"no platform to show a window on", "[system]\napi =\n", "no-such-platform"},
    };
    for (const Case& c : cases) {
        writeFile("system.ini", c.ini);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window be created without a display.
        env.insert("QT_QPA_PLATFORM", c.platform);
        // Turning off AddressSanitizer's leak check keeps a leak report at exit from writing to
        // stderr and changing the exit code in sanitizer builds.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(workDir.path());
        program.start(QStringLiteral(PICCONV_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted()) << c.what;
        // After 60 seconds the program is treated as hung. It is killed and reaped before the
        // assertion, so no process outlives the test.
        const bool ended = program.waitForFinished(60000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        ASSERT_TRUE(ended) << c.what << ": the program kept running";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(program.exitCode(), 1) << c.what;
        EXPECT_TRUE(program.readAllStandardError().isEmpty()) << c.what;
    }
}

namespace {

// A line of /proc/<pid>/<file>, or of all of it when `prefix` is empty; empty when absent.
QByteArray procText(qint64 pid, const char* file, const QByteArray& prefix = {}) {
    // Linux exposes each process's memory maps and status as text files under /proc/<pid>.
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    // A process that has already exited, or a file that cannot be read, yields an empty result.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    if (prefix.isEmpty()) return all;
    for (const QByteArray& line : all.split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    return {};
}

}  // namespace

// A write past a file-size limit must fail with an error the program reports,
// not end it: the started program ignores SIGXFSZ, whatever it inherited.
TEST_F(MainFormTest, StartedProgramIgnoresTheFileSizeSignal) {
    // A minimal valid system.ini, so that start-up is not stopped by a configuration error.
    writeFile("system.ini", "[system]\napi =\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workDir.path());
    // The modifier runs in the child before the program is executed. An ignored signal stays
    // ignored across exec, so resetting it to the default keeps a test runner that already ignores
    // SIGXFSZ from making this test pass by inheritance.
    program.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });  // as a new process has it
    program.start(QStringLiteral(PICCONV_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(60000));
    // The pid names the /proc entries read below.
    const qint64 pid = program.processId();

    // Once the application object exists (its platform plugin is loaded),
    // start-up is past the signal settings. Generous: the machine may stall.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls the memory maps until the offscreen plugin library appears or the deadline passes.
    // waitForFinished(20) both paces the loop and ends it early if the program exits.
    bool started = false;
    // The assignment inside the condition keeps, after the loop, whether the library was seen.
    while (!(started = procText(pid, "maps").contains("libqoffscreen")) && std::chrono::steady_clock::now() < deadline)
        if (program.waitForFinished(20)) break;
    // Read before the kill, because the /proc entry is gone once the process is reaped.
    const QByteArray ignored = procText(pid, "status", "SigIgn:");
    // The program is killed in every case; only its signal settings are needed.
    program.kill();
    program.waitForFinished(60000);
    // If the library was never seen, the program either exited or missed the deadline, so its exit
    // code and stderr are reported.
    ASSERT_TRUE(started) << "the program did not start; exit code " << program.exitCode() << ", "
                         << program.readAllStandardError().toStdString();

    bool ok = false;
    // SigIgn is a hexadecimal mask in which bit n-1 stands for signal n.
    const qulonglong mask = ignored.toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << ignored.toStdString();
    // Shifting by SIGXFSZ-1 moves that signal's bit to the lowest place. Shift binds tighter than
    // &, so no extra parentheses are needed.
    EXPECT_TRUE(mask >> (SIGXFSZ - 1) & 1) << "SigIgn " << ignored.toStdString();
}
