/*
 * Checks that the generated form class builds the main window as a hand-written table describes:
 * each widget's name, class, parent, geometry, font, style sheet and initial text, plus values,
 * ranges, alignments and the contact rich text. The fixture creates a fresh QMainWindow and runs
 * setupUi before each TEST_F, and its helpers find widgets by object name and read back the text a
 * table row expects. Style sheets are compared only after canonicalSheet reduces both sides to one
 * line per rule. Other tests record child creation order with an application-wide event filter,
 * pass every text through a marking translator, check that retranslateUi keeps widget state, and
 * sample rendered pixels to confirm the sheets take effect.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QChildEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTranslator>

#include <memory>
#include <string>
#include <vector>

#include "main_form/ui_mainwindow.h"

namespace {

// Negative, so the `fontPointSize > 0` branch in EveryObjectMatchesItsRow never reads it as a
// size.
constexpr int kNoFont = -1;      // the widget gets no font of its own
// Zero makes the test check only the family and require that no size was set explicitly.
constexpr int kFamilyOnly = 0;   // a font with the family and no size

// Object names of the four tab pages, shared by the table, the member test and the order test so
// each is spelled once.
const char* const SINGLE = "tab_item_single_convert";
const char* const BATCH = "tab_item_batch_convert";
const char* const SETTINGS = "tab_item_config";
const char* const SERVICE = "tab_item_clientservice";

// Index 0 is the placeholder prompt, and InitialValuesAndRanges expects every combo to start on
// it. kTarFormats holds 11 entries, one more than kFormats; RetranslateKeepsState checks that
// count and the translation test reads its item 8.
const QStringList kFormats = {"==请选择==", "JPG", "JPEG", "PNG", "BMP", "WEBP", "ICO", "EPS", "TGA", "TIFF"};
const QStringList kTarFormats = {"==请选择==", "JPG", "JPEG", "PNG", "BMP", "WEBP", "ICO", "EPS", "ODD", "TGA", "TIFF"};
// Three entries: RetranslateKeepsState selects index 2 and expects a count of 3 afterwards, and
// the translation test reads item 2.
const QStringList kSizeRules = {"宽度比例为准", "高度比例为准", "指定尺寸为准"};

// The sheets written out here rather than taken from the layout code, so a
// wrong colour there shows. They are compared rule by rule (canonicalSheet),
// so line breaks and indentation may differ, nothing else.
// The window's colour for every widget below it, and a selection colour for
// the drop-downs, whose highlighted item would otherwise be white on white.
const char* const kWindowSheet =
    "* { background-color: #f1f5f7; }"
    "QComboBox { selection-background-color: #1d6978; selection-color: #ffffff; }";
// SheetsGiveTheWindowItsColours samples two of these rules: the selected tab background #f2f5f6
// and the unselected #d1dde0.
const char* const kTabWidgetSheet =
    "QTabWidget::pane { border: 1px solid #c2d1d7; background: #ffffff; }"
    "QTabWidget::tab-bar:top { top: 1px; }"
    "QTabWidget::tab-bar:bottom { bottom: 1px; }"
    "QTabWidget::tab-bar:left { right: 1px; }"
    "QTabWidget::tab-bar:right { left: 1px; }"
    "QTabBar::tab { border: 1px solid #c2d1d7; border-top-left-radius:8px; border-top-right-radius:8px; }"
    "QTabBar::tab:selected { background: #f2f5f6; }"
    "QTabBar::tab:!selected { background: #d1dde0; }"
    "QTabBar::tab:!selected:hover { background: #c5d5db; }"
    "QTabBar::tab:top:!selected { margin-top: 3px; }"
    "QTabBar::tab:bottom:!selected { margin-bottom: 3px; }"
    "QTabBar::tab:top, QTabBar::tab:bottom { min-width: 8ex; margin-right: -1px; padding: 5px 10px 5px 10px; }"
    "QTabBar::tab:top:selected { border-bottom-color: none; }"
    "QTabBar::tab:bottom:selected { border-top-color: none; }"
    "QTabBar::tab:top:last, QTabBar::tab:bottom:last, QTabBar::tab:top:only-one, QTabBar::tab:bottom:only-one"
    " { margin-right: 0; }"
    "QTabBar::tab:left:!selected { margin-right: 3px; }"
    "QTabBar::tab:right:!selected { margin-left: 3px; }"
    "QTabBar::tab:left, QTabBar::tab:right { min-height: 8ex; margin-bottom: -1px; padding: 10px 5px 10px 5px; }"
    "QTabBar::tab:left:selected { border-left-color: none; }"
    "QTabBar::tab:right:selected { border-right-color: none; }"
    "QTabBar::tab:left:last, QTabBar::tab:right:last, QTabBar::tab:left:only-one, QTabBar::tab:right:only-one"
    " { margin-bottom: 0; }";
// Used by all five combo boxes, whichever page they are on.
const char* const kComboBoxSheet = "QComboBox { border: 1px solid #dfe1e5; border-radius: 10px; background:#ffffff; }";
// Its font-size of 14px is why EveryObjectMatchesItsRow expects pixel size 14 for every line edit
// instead of the row's point size.
const char* const kLineEditSheet =
    "QLineEdit { background-color: #ffffff; color: #333333; font-size: 14px; border: 1px solid #dfe1e5;"
    " border-radius: 10px; padding: 5px; }"
    "QLineEdit:focus { border-color: #cacaca; }";
// The "select" buttons beside the path fields and the settings save button share this sheet.
const char* const kToolButtonSheet =
    "QToolButton { background-color: #fefefe; color: #333333; border: 1px solid #dfe1e5; border-radius: 8px; }"
    "QToolButton:hover { background-color: #fafbfb; }"
    "QToolButton:pressed { background-color: #fafbfc; }";
// The pixel test expects #1d6978 a few pixels inside the single page's convert button.
const char* const kPrimaryButtonSheet =
    "QPushButton { background-color: #1d6978; color: #ffffff; border: 0px solid #dcdcdc; border-radius: 8px; }"
    "QPushButton:hover { background-color: #337886; }"
    "QPushButton:pressed { background-color: #498693; }";
// Same colours as the tool-button sheet, applied to the clarity default-value push buttons.
const char* const kSecondaryButtonSheet =
    "QPushButton { background-color: #fefefe; color: #333333; border: 1px solid #dfe1e5; border-radius: 8px; }"
    "QPushButton:hover { background-color: #fafbfb; }"
    "QPushButton:pressed { background-color: #fafbfc; }";
// A bare declaration list with no selector; canonicalSheet turns it into one "{ ... }" line. The
// pixel test reads #dfe1e5 at a spin box's left edge.
const char* const kSpinBoxSheet = "border: 1px solid #dfe1e5; border-radius: 4px; background:#ffffff;";
// Also bare: "background:transparent;" canonicalises to "{ background:transparent; }".
const char* const kTransparentSheet = "background:transparent;";
// The sub-page shares the handle's colour, so at value 100 the whole groove samples as #1d6978.
const char* const kSliderSheet =
    "QSlider { background: transparent; }"
    "QSlider::groove:horizontal { border: 0px; background: #8b8b8b; height: 2px; border-radius: 2px; }"
    "QSlider::handle:horizontal { background: #1d6978; border: 1px solid #eceded; width: 10px; height: 25px;"
    " border-radius: 7px; margin: -10px 0; }"
    "QSlider::sub-page:horizontal { background: #1d6978; border-radius: 2px; }";
// Bare sheet for the read-only contact text; the pixel test expects its white background inside
// the widget.
const char* const kContactTextSheet = "color: #000000; background: #ffffff; border-radius:10px; border:1px solid #dfe1e5;";

// Reduces a declaration block to "decl; decl;" form. Example: " color:red ;; border:  1px "
// becomes "color:red; border: 1px;". Spaces around ':' are kept as written, so "a:1" and "a: 1"
// still differ. An empty or all-blank body gives an empty string.
QString canonicalDeclarations(const QString& body)
{
    QStringList declarations;
    // SkipEmptyParts drops only zero-length pieces; a piece that is just white space is caught by
    // the check below.
    for (const QString& d : body.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!d.simplified().isEmpty())
            declarations << d.simplified() + QLatin1Char(';');
    return declarations.join(QLatin1Char(' '));
}

// One line per rule: its selectors, then its declarations, each trimmed and
// with runs of white space made one blank; bare declarations have no selector.
std::string canonicalSheet(const QString& sheet)
{
    // Without '{' the whole sheet is taken as bare declarations and rendered as a single
    // selector-less rule, e.g. kTransparentSheet gives "{ background:transparent; }\n".
    if (!sheet.contains(QLatin1Char('{')))
        return (QStringLiteral("{ ") + canonicalDeclarations(sheet) + QStringLiteral(" }\n")).toStdString();
    QString out;
    // pos is where the next rule's selector text starts; it moves past each closing brace.
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = sheet.indexOf(QLatin1Char('{'), pos);
        // With no further '{', any leftover text other than white space is written into the result
        // instead of being dropped, so stray text makes two sheets compare unequal.
        if (open < 0) {
            if (!sheet.mid(pos).simplified().isEmpty())
                out += QStringLiteral("trailing text: ") + sheet.mid(pos).simplified();
            return out.toStdString();
        }
        // A rule ends at the first '}' after its '{', so the body cannot itself contain braces.
        const qsizetype close = sheet.indexOf(QLatin1Char('}'), open);
        // A marker is appended and parsing stops, so a truncated sheet never compares equal to a
        // complete one.
        if (close < 0)
            return (out + QStringLiteral("unclosed rule")).toStdString();
        QStringList selectors;
        // Selectors are split on commas and trimmed, e.g. "QTabBar::tab:top,  QTabBar::tab:bottom"
        // becomes "QTabBar::tab:top, QTabBar::tab:bottom". The order of selectors and of rules is
        // kept, so reordering either makes the sheets differ.
        for (const QString& selector : sheet.mid(pos, open - pos).split(QLatin1Char(',')))
            selectors << selector.simplified();
        out += selectors.join(QStringLiteral(", ")) + QStringLiteral(" { ") +
               canonicalDeclarations(sheet.mid(open + 1, close - open - 1)) + QStringLiteral(" }\n");
        pos = close + 1;
    }
}

// One expected widget. A default QRect is null, which is how the page and central-widget rows skip
// the geometry check.
struct Row {
    const char* name;
    const char* className;
    const char* parent;  // page name, "centralwidget", "MainWindow", or "tab_convert" for pages
    QRect geometry;      // null: not given
    int fontPointSize;   // kNoFont, kFamilyOnly or a point size
    const char* sheet;   // nullptr: no sheet of its own
    // For combos the full item list; for other widgets a single entry. An empty list skips the
    // text check, while the check boxes' {""} is one empty string, so their empty caption is still
    // checked.
    QStringList text;    // caption, combo items or tab title
};

// The widget tree in creation order.
const std::vector<Row>& rows()
{
    // Built once on first call. The rows are grouped by page in creation order, which
    // CreationAndStackingOrder relies on when it filters rows by parent. There are 72 rows, the
    // count WindowAndTabWidget expects.
    static const std::vector<Row> table = {
        {"centralwidget", "QWidget", "MainWindow", {}, kNoFont, nullptr, {}},
        {"tab_convert", "QTabWidget", "centralwidget", {4, 3, 618, 541}, 9, kTabWidgetSheet, {}},
        {SINGLE, "QWidget", "tab_convert", {}, kNoFont, nullptr, {"单张图片转换"}},
        {"lab_onepicconv_step1_remark", "QLabel", SINGLE, {32, 20, 551, 16}, 9, nullptr, {"第 1 步：选择本机源图片或者输入网络图片地址"}},
        {"cb_onepicconv_format", "QComboBox", SINGLE, {270, 89, 111, 30}, 9, kComboBoxSheet, kFormats},
        {"edt_onepicconv_srcpic", "QLineEdit", SINGLE, {30, 50, 555, 32}, kFamilyOnly, kLineEditSheet, {}},
        {"btn_onepicconv_selsrcpath", "QToolButton", SINGLE, {525, 50, 60, 32}, 8, kToolButtonSheet, {"选择"}},
        {"lab_onepicconv_step2_remark", "QLabel", SINGLE, {32, 96, 233, 16}, 9, nullptr, {"第 2 步：要转换的目标格式为"}},
        {"btn_onepicconv_seltarpath", "QToolButton", SINGLE, {525, 154, 60, 32}, 8, kToolButtonSheet, {"选择"}},
        {"edt_onepicconv_tarpic", "QLineEdit", SINGLE, {30, 154, 555, 32}, kFamilyOnly, kLineEditSheet, {}},
        {"lab_onepicconv_step3_remark", "QLabel", SINGLE, {32, 128, 541, 16}, 9, nullptr, {"第 3 步：选择转换后图片存储地址"}},
        {"btn_onepicconv_convert", "QPushButton", SINGLE, {218, 420, 161, 35}, 9, kPrimaryButtonSheet, {"第 6 步：开始转换"}},
        {"lab_onepicconv_step4_remark", "QLabel", SINGLE, {32, 196, 551, 16}, 9, nullptr, {"第 4 步：转换后图片大小"}},
        {"rb_onepicconv_tar_samesize", "QRadioButton", SINGLE, {34, 222, 100, 21}, 9, nullptr, {"保持不变"}},
        {"rb_onepicconv_tar_customsize", "QRadioButton", SINGLE, {141, 222, 125, 22}, 9, nullptr, {"自定义"}},
        {"lab_onepicconv_tar_width", "QLabel", SINGLE, {207, 260, 60, 16}, 9, nullptr, {"宽度"}},
        {"spb_onepicconv_tar_width", "QSpinBox", SINGLE, {271, 255, 61, 27}, kNoFont, kSpinBoxSheet, {}},
        {"spb_onepicconv_tar_height", "QSpinBox", SINGLE, {396, 255, 61, 27}, kNoFont, kSpinBoxSheet, {}},
        {"lab_onepicconv_tar_height", "QLabel", SINGLE, {335, 261, 60, 16}, 9, nullptr, {"高度"}},
        {"lab_onepicconv_step5_remark", "QLabel", SINGLE, {32, 297, 265, 16}, 9, nullptr, {"第 5 步：图片高清放大修复"}},
        {"lab_onepicconv_tar_quality", "QLabel", SINGLE, {462, 370, 31, 16}, 9, kTransparentSheet, {"100"}},
        {"sld_onepicconv_tar_quality", "QSlider", SINGLE, {199, 365, 211, 31}, kNoFont, kSliderSheet, {}},
        {"lab_onepicconv_tar_quality_low", "QLabel", SINGLE, {145, 368, 51, 21}, 9, kTransparentSheet, {"低"}},
        {"lab_onepicconv_tar_quality_high", "QLabel", SINGLE, {417, 367, 40, 21}, 9, kTransparentSheet, {"高"}},
        {"spb_onepicconv_tar_sizeratio", "QComboBox", SINGLE, {270, 218, 187, 30}, 9, kComboBoxSheet, kSizeRules},
        {"prb_onepic_convert", "QProgressBar", SINGLE, {8, 480, 600, 23}, kNoFont, nullptr, {}},
        {"spb_onepicconv_sharpen_alpha", "QDoubleSpinBox", SINGLE, {183, 328, 62, 27}, kNoFont, kSpinBoxSheet, {}},
        {"lab_onepicconv_sharpen_beta_remark", "QLabel", SINGLE, {247, 333, 145, 16}, 9, nullptr, {"模糊图像权重"}},
        {"spb_onepicconv_sharpen_beta", "QDoubleSpinBox", SINGLE, {396, 328, 62, 27}, kNoFont, kSpinBoxSheet, {}},
        {"chk_onepicconv_clarity", "QCheckBox", SINGLE, {305, 296, 16, 20}, kNoFont, nullptr, {""}},
        {"lab_onepicconv_tar_quality_remark", "QLabel", SINGLE, {35, 368, 111, 21}, 9, kTransparentSheet, {"图片质量"}},
        {"btn_onepicconv_clarity_defval", "QPushButton", SINGLE, {334, 293, 81, 25}, 8, kSecondaryButtonSheet, {"默认值"}},
        {"lab_onepicconv_sharpen_alpha_remark", "QLabel", SINGLE, {35, 333, 145, 16}, 9, nullptr, {"原始图像权重"}},
        {BATCH, "QWidget", "tab_convert", {}, kNoFont, nullptr, {"批量图片转换"}},
        {"lab_batchpicconv_step1_remark", "QLabel", BATCH, {32, 20, 551, 16}, 9, nullptr, {"第 1 步：选择待转换的图片目录"}},
        {"btn_batchpicconv_convert", "QPushButton", BATCH, {218, 429, 161, 35}, 9, kPrimaryButtonSheet, {"第 7 步：开始转换"}},
        {"lab_batchpicconv_step2_remark", "QLabel", BATCH, {32, 96, 221, 16}, 9, nullptr, {"第 2 步：源图片格式为"}},
        {"cb_batchpicconv_srcformat", "QComboBox", BATCH, {260, 90, 111, 30}, 9, kComboBoxSheet, kFormats},
        {"edt_batchpicconv_srcpath", "QLineEdit", BATCH, {30, 50, 555, 32}, kFamilyOnly, kLineEditSheet, {}},
        {"lab_batchpicconv_step3_remark", "QLabel", BATCH, {32, 128, 551, 16}, 9, nullptr, {"第 3 步：选择图片转换后存储目录"}},
        {"edt_batchpicconv_tarpath", "QLineEdit", BATCH, {30, 155, 555, 32}, kFamilyOnly, kLineEditSheet, {}},
        {"btn_batchpicconv_seltarpath", "QToolButton", BATCH, {525, 155, 60, 32}, 8, kToolButtonSheet, {"选择"}},
        {"btn_batchpicconv_selsrcpath", "QToolButton", BATCH, {525, 50, 60, 32}, 8, kToolButtonSheet, {"选择"}},
        {"lab_batchpicconv_step4_remark", "QLabel", BATCH, {32, 199, 221, 16}, 9, nullptr, {"第 4 步：要转换的目标格式为"}},
        {"cb_batchpicconv_tarformat", "QComboBox", BATCH, {260, 194, 111, 30}, 9, kComboBoxSheet, kTarFormats},
        {"lab_batchpicconv_step5_remark", "QLabel", BATCH, {32, 229, 551, 16}, 9, nullptr, {"第 5 步：转换后图片大小"}},
        {"spb_batchpicconv_tar_width", "QSpinBox", BATCH, {272, 289, 61, 27}, kNoFont, kSpinBoxSheet, {}},
        {"rb_batchpicconv_tar_customsize", "QRadioButton", BATCH, {136, 258, 125, 22}, 9, nullptr, {"自定义"}},
        {"spb_batchpicconv_tar_height", "QSpinBox", BATCH, {395, 289, 61, 27}, kNoFont, kSpinBoxSheet, {}},
        {"rb_batchpicconv_tar_samesize", "QRadioButton", BATCH, {34, 258, 100, 22}, 9, nullptr, {"保持不变"}},
        {"lab_batchpicconv_tar_height", "QLabel", BATCH, {335, 294, 60, 16}, 9, nullptr, {"高度"}},
        {"lab_batchpicconv_tar_width", "QLabel", BATCH, {209, 294, 60, 16}, 9, nullptr, {"宽度"}},
        {"sld_batchpicconv_tar_quality", "QSlider", BATCH, {199, 386, 211, 31}, kNoFont, kSliderSheet, {}},
        {"lab_batchpicconv_tar_quality", "QLabel", BATCH, {460, 393, 31, 16}, 9, kTransparentSheet, {"100"}},
        {"lab_batchpicconv_tar_quality_high", "QLabel", BATCH, {415, 390, 40, 21}, 9, kTransparentSheet, {"高"}},
        {"lab_batchpicconv_tar_quality_low", "QLabel", BATCH, {145, 389, 51, 21}, 9, kTransparentSheet, {"低"}},
        {"lab_batchpicconv_step6_remark", "QLabel", BATCH, {32, 327, 265, 16}, 9, nullptr, {"第 6 步：图片高清放大修复"}},
        {"spb_batchpicconv_tar_sizeratio", "QComboBox", BATCH, {270, 252, 185, 30}, 9, kComboBoxSheet, kSizeRules},
        {"prb_batchpic_convert", "QProgressBar", BATCH, {8, 480, 600, 23}, kNoFont, nullptr, {}},
        {"lab_batchpicconv_sharpen_beta_remark", "QLabel", BATCH, {247, 361, 145, 16}, 9, nullptr, {"模糊图像权重"}},
        {"btn_batchpicconv_clarity_defval", "QPushButton", BATCH, {334, 324, 81, 25}, 8, kSecondaryButtonSheet, {"默认值"}},
        {"chk_batchpicconv_clarity", "QCheckBox", BATCH, {305, 326, 16, 20}, kNoFont, nullptr, {""}},
        {"spb_batchpicconv_sharpen_alpha", "QDoubleSpinBox", BATCH, {181, 356, 62, 27}, kNoFont, kSpinBoxSheet, {}},
        {"spb_batchpicconv_sharpen_beta", "QDoubleSpinBox", BATCH, {396, 356, 62, 27}, kNoFont, kSpinBoxSheet, {}},
        {"lab_batchpicconv_tar_quality_remark", "QLabel", BATCH, {35, 388, 111, 21}, 9, kTransparentSheet, {"图片质量"}},
        {"lab_batchpicconv_sharpen_alpha_remark", "QLabel", BATCH, {35, 361, 145, 16}, 9, nullptr, {"原始图像权重"}},
        {SETTINGS, "QWidget", "tab_convert", {}, kNoFont, nullptr, {"设置"}},
        {"btn_config_save", "QToolButton", SETTINGS, {250, 380, 91, 32}, 9, kToolButtonSheet, {"确定"}},
        {"lab_config_api", "QLabel", SETTINGS, {20, 20, 141, 31}, kFamilyOnly, nullptr, {"接口地址："}},
        {"edt_config_api_url", "QLineEdit", SETTINGS, {170, 20, 361, 32}, kNoFont, kLineEditSheet, {}},
        {SERVICE, "QWidget", "tab_convert", {}, kNoFont, nullptr, {"客服"}},
        {"txt_clientservice_contact", "QTextEdit", SERVICE, {30, 20, 551, 121}, 10, kContactTextSheet, {}},
    };
    return table;
}

// The four page rows are the only ones whose parent field is "tab_convert". They need their own
// handling because their actual parent is the tab widget's internal stack and their text is a tab
// title.
bool isPage(const Row& row)
{
    return QLatin1String(row.parent) == QLatin1String("tab_convert");
}

// Records, in order, every child that is attached to a parent while it runs.
class ChildAddedRecorder : public QObject {
public:
    // Raw pointers to the watched parent and the new child; nothing here owns them, so they are
    // compared and read only while the window built under the recorder still exists.
    struct Added {
        QObject* parent;
        QObject* child;
    };
    std::vector<Added> added;

protected:
    // Installed on the application, it sees events for every object. ChildAdded also fires for
    // non-widget children, which the test filters out with isWidgetType. It returns false so every
    // event still reaches its target.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            added.push_back({watched, static_cast<QChildEvent*>(event)->child()});
        return false;
    }
};

// Translates every text of the context "MainWindow" to a marked form.
class MarkingTranslator : public QTranslator {
public:
    // Texts from any other context get a null QString, which counts as no translation, so only the
    // form's own texts change. Rich text starting with "<html>" is replaced by a fixed paragraph,
    // whose plain text is "translated contact". Everything else is wrapped, e.g. "ODD" becomes
    // "<<ODD>>".
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (QLatin1String(context) != QLatin1String("MainWindow"))
            return QString();
        if (QByteArray(sourceText).startsWith("<html>"))
            return QStringLiteral("<p>translated contact</p>");
        return QStringLiteral("<<") + QString::fromUtf8(sourceText) + QStringLiteral(">>");
    }
    // The translator loads no file, so it reports itself non-empty here to mark that it does
    // supply translations.
    bool isEmpty() const override { return false; }
};

// Each TEST_F gets a new fixture object, so window and ui never carry state from one test to the
// next.
class MainFormLayoutTest : public ::testing::Test {
protected:
    // The window owns every widget setupUi creates; ui holds only plain pointers into that tree.
    void build()
    {
        window = std::make_unique<QMainWindow>();
        ui.setupUi(window.get());
    }
    void SetUp() override { build(); }

    // "MainWindow" maps to the window itself because findChild searches only descendants. A
    // missing name records a non-fatal failure and returns nullptr, so callers must still check
    // the result.
    QWidget* widget(const char* name) const
    {
        if (QLatin1String(name) == QLatin1String("MainWindow"))
            return window.get();
        // findChild searches recursively, so widgets inside the pages and the tab widget's stack
        // are found.
        auto* found = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The caption, combo items or tab title that the table gives a row.
    QStringList shownText(const Row& row) const
    {
        QWidget* w = widget(row.name);
        // Pages go first: they are plain QWidgets and match none of the casts below. Their text is
        // the title of the tab that holds them.
        if (isPage(row))
            return {ui.tab_convert->tabText(ui.tab_convert->indexOf(w))};
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            return items;
        }
        // QLabel and QAbstractButton do not overlap. The button case covers tool, push and radio
        // buttons and check boxes. Line edits, spin boxes, sliders and the text edit fall through
        // to an empty list.
        if (auto* label = qobject_cast<QLabel*>(w))
            return {label->text()};
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return {button->text()};
        return {};
    }

    std::unique_ptr<QMainWindow> window;
    Ui_MainWindow ui;
};

// Every member points at the object that bears its name.
TEST_F(MainFormLayoutTest, MembersHoldTheirNamedWidgets)
{
    // Mirrors every row of the table, pairing each Ui_MainWindow member with the object name it
    // must carry.
    const std::vector<std::pair<QWidget*, const char*>> members = {
        {ui.centralwidget, "centralwidget"}, {ui.tab_convert, "tab_convert"},
        {ui.tab_item_single_convert, SINGLE}, {ui.lab_onepicconv_step1_remark, "lab_onepicconv_step1_remark"},
        {ui.cb_onepicconv_format, "cb_onepicconv_format"}, {ui.edt_onepicconv_srcpic, "edt_onepicconv_srcpic"},
        {ui.btn_onepicconv_selsrcpath, "btn_onepicconv_selsrcpath"}, {ui.lab_onepicconv_step2_remark, "lab_onepicconv_step2_remark"},
        {ui.btn_onepicconv_seltarpath, "btn_onepicconv_seltarpath"}, {ui.edt_onepicconv_tarpic, "edt_onepicconv_tarpic"},
        {ui.lab_onepicconv_step3_remark, "lab_onepicconv_step3_remark"}, {ui.btn_onepicconv_convert, "btn_onepicconv_convert"},
        {ui.lab_onepicconv_step4_remark, "lab_onepicconv_step4_remark"}, {ui.rb_onepicconv_tar_samesize, "rb_onepicconv_tar_samesize"},
        {ui.rb_onepicconv_tar_customsize, "rb_onepicconv_tar_customsize"}, {ui.lab_onepicconv_tar_width, "lab_onepicconv_tar_width"},
        {ui.spb_onepicconv_tar_width, "spb_onepicconv_tar_width"}, {ui.spb_onepicconv_tar_height, "spb_onepicconv_tar_height"},
        {ui.lab_onepicconv_tar_height, "lab_onepicconv_tar_height"}, {ui.lab_onepicconv_step5_remark, "lab_onepicconv_step5_remark"},
        {ui.lab_onepicconv_tar_quality, "lab_onepicconv_tar_quality"}, {ui.sld_onepicconv_tar_quality, "sld_onepicconv_tar_quality"},
        {ui.lab_onepicconv_tar_quality_low, "lab_onepicconv_tar_quality_low"}, {ui.lab_onepicconv_tar_quality_high, "lab_onepicconv_tar_quality_high"},
        {ui.spb_onepicconv_tar_sizeratio, "spb_onepicconv_tar_sizeratio"}, {ui.prb_onepic_convert, "prb_onepic_convert"},
        {ui.spb_onepicconv_sharpen_alpha, "spb_onepicconv_sharpen_alpha"}, {ui.lab_onepicconv_sharpen_beta_remark, "lab_onepicconv_sharpen_beta_remark"},
        {ui.spb_onepicconv_sharpen_beta, "spb_onepicconv_sharpen_beta"}, {ui.chk_onepicconv_clarity, "chk_onepicconv_clarity"},
        {ui.lab_onepicconv_tar_quality_remark, "lab_onepicconv_tar_quality_remark"}, {ui.btn_onepicconv_clarity_defval, "btn_onepicconv_clarity_defval"},
        {ui.lab_onepicconv_sharpen_alpha_remark, "lab_onepicconv_sharpen_alpha_remark"},
        {ui.tab_item_batch_convert, BATCH}, {ui.lab_batchpicconv_step1_remark, "lab_batchpicconv_step1_remark"},
        {ui.btn_batchpicconv_convert, "btn_batchpicconv_convert"}, {ui.lab_batchpicconv_step2_remark, "lab_batchpicconv_step2_remark"},
        {ui.cb_batchpicconv_srcformat, "cb_batchpicconv_srcformat"}, {ui.edt_batchpicconv_srcpath, "edt_batchpicconv_srcpath"},
        {ui.lab_batchpicconv_step3_remark, "lab_batchpicconv_step3_remark"}, {ui.edt_batchpicconv_tarpath, "edt_batchpicconv_tarpath"},
        {ui.btn_batchpicconv_seltarpath, "btn_batchpicconv_seltarpath"}, {ui.btn_batchpicconv_selsrcpath, "btn_batchpicconv_selsrcpath"},
        {ui.lab_batchpicconv_step4_remark, "lab_batchpicconv_step4_remark"}, {ui.cb_batchpicconv_tarformat, "cb_batchpicconv_tarformat"},
        {ui.lab_batchpicconv_step5_remark, "lab_batchpicconv_step5_remark"}, {ui.spb_batchpicconv_tar_width, "spb_batchpicconv_tar_width"},
        {ui.rb_batchpicconv_tar_customsize, "rb_batchpicconv_tar_customsize"}, {ui.spb_batchpicconv_tar_height, "spb_batchpicconv_tar_height"},
        {ui.rb_batchpicconv_tar_samesize, "rb_batchpicconv_tar_samesize"}, {ui.lab_batchpicconv_tar_height, "lab_batchpicconv_tar_height"},
        {ui.lab_batchpicconv_tar_width, "lab_batchpicconv_tar_width"}, {ui.sld_batchpicconv_tar_quality, "sld_batchpicconv_tar_quality"},
        {ui.lab_batchpicconv_tar_quality, "lab_batchpicconv_tar_quality"}, {ui.lab_batchpicconv_tar_quality_high, "lab_batchpicconv_tar_quality_high"},
        {ui.lab_batchpicconv_tar_quality_low, "lab_batchpicconv_tar_quality_low"}, {ui.lab_batchpicconv_step6_remark, "lab_batchpicconv_step6_remark"},
        {ui.spb_batchpicconv_tar_sizeratio, "spb_batchpicconv_tar_sizeratio"}, {ui.prb_batchpic_convert, "prb_batchpic_convert"},
        {ui.lab_batchpicconv_sharpen_beta_remark, "lab_batchpicconv_sharpen_beta_remark"}, {ui.btn_batchpicconv_clarity_defval, "btn_batchpicconv_clarity_defval"},
        {ui.chk_batchpicconv_clarity, "chk_batchpicconv_clarity"}, {ui.spb_batchpicconv_sharpen_alpha, "spb_batchpicconv_sharpen_alpha"},
        {ui.spb_batchpicconv_sharpen_beta, "spb_batchpicconv_sharpen_beta"}, {ui.lab_batchpicconv_tar_quality_remark, "lab_batchpicconv_tar_quality_remark"},
        {ui.lab_batchpicconv_sharpen_alpha_remark, "lab_batchpicconv_sharpen_alpha_remark"},
        {ui.tab_item_config, SETTINGS}, {ui.btn_config_save, "btn_config_save"}, {ui.lab_config_api, "lab_config_api"},
        {ui.edt_config_api_url, "edt_config_api_url"},
        {ui.tab_item_clientservice, SERVICE}, {ui.txt_clientservice_contact, "txt_clientservice_contact"},
    };
    for (const auto& [member, name] : members) {
        // ASSERT rather than EXPECT, because reading objectName through a null member would crash.
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(member->objectName(), QString::fromLatin1(name));
    }
}

// Name, class, parent, geometry, font, style sheet and initial text of every object.
TEST_F(MainFormLayoutTest, EveryObjectMatchesItsRow)
{
    for (const Row& row : rows()) {
        // Adds the row's name to every failure reported during this iteration.
        SCOPED_TRACE(row.name);
        QWidget* w = widget(row.name);
        ASSERT_NE(w, nullptr);
        // An exact class-name match, so a subclass in place of the expected class fails.
        EXPECT_STREQ(w->metaObject()->className(), row.className);

        // QTabWidget keeps pages in an internal stacked widget, so a page's parent is that stack
        // and its grandparent is the tab widget.
        if (isPage(row)) {
            // addTab reparents the page into the tab widget's stack.
            EXPECT_GE(ui.tab_convert->indexOf(w), 0);
            EXPECT_EQ(w->parentWidget()->parentWidget(), ui.tab_convert);
        } else {
            ASSERT_NE(w->parentWidget(), nullptr);
            EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        }
        // Only rows with a non-null rectangle are checked; the pages and the central widget have
        // none.
        if (!row.geometry.isNull()) {
            EXPECT_EQ(w->geometry(), row.geometry);
        }

        // A style sheet stops font propagation, so a widget without a font of
        // its own shows the application's font.
        EXPECT_EQ(w->testAttribute(Qt::WA_SetFont), row.fontPointSize != kNoFont);
        // The family is checked for sized rows and for kFamilyOnly rows alike.
        if (row.fontPointSize != kNoFont) {
            EXPECT_EQ(w->font().family(), QStringLiteral("Microsoft YaHei"));
        }
        // Line edits are tested first because their sheet's font-size wins. For example,
        // edt_config_api_url has kNoFont yet still reports pixel size 14.
        if (qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(w->font().pixelSize(), 14);  // from the line-edit sheet
        } else if (row.fontPointSize > 0) {
            EXPECT_EQ(w->font().pointSize(), row.fontPointSize);
        } else if (row.fontPointSize == kFamilyOnly) {
            // A clear SizeResolved bit means the widget's font set the family only, leaving the
            // size inherited.
            EXPECT_FALSE(w->font().resolveMask() & QFont::SizeResolved);
        }

        // Both sides go through canonicalSheet, so only layout white space may differ; a row
        // without a sheet needs an empty one.
        if (row.sheet) {
            EXPECT_EQ(canonicalSheet(w->styleSheet()), canonicalSheet(QString::fromUtf8(row.sheet)));
        } else {
            EXPECT_TRUE(w->styleSheet().isEmpty());
        }

        if (!row.text.isEmpty()) {
            EXPECT_EQ(shownText(row), row.text);
        }
    }
}

TEST_F(MainFormLayoutTest, WindowAndTabWidget)
{
    // 626×550 with the default minimum and maximum shows the window was resized, not given a fixed
    // size.
    EXPECT_EQ(window->objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window->size(), QSize(626, 550));
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));  // resized, not fixed
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(window->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(window->font().family(), QStringLiteral("Microsoft YaHei"));
    EXPECT_EQ(window->font().pointSize(), 9);
    EXPECT_EQ(canonicalSheet(window->styleSheet()), canonicalSheet(QString::fromUtf8(kWindowSheet)));
    EXPECT_EQ(window->centralWidget(), ui.centralwidget);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("图片格式转换"));
    // setupUi does not show the window.
    EXPECT_FALSE(window->isVisible());

    // The four pages in table order. Index 3 is current on start, which the pixel test relies on
    // when it reads tab 3 as selected.
    ASSERT_EQ(ui.tab_convert->count(), 4);
    EXPECT_EQ(ui.tab_convert->widget(0), ui.tab_item_single_convert);
    EXPECT_EQ(ui.tab_convert->widget(1), ui.tab_item_batch_convert);
    EXPECT_EQ(ui.tab_convert->widget(2), ui.tab_item_config);
    EXPECT_EQ(ui.tab_convert->widget(3), ui.tab_item_clientservice);
    EXPECT_EQ(ui.tab_convert->currentIndex(), 3);
    EXPECT_EQ(ui.tab_convert->tabPosition(), QTabWidget::North);

    // The 72 objects are the window's only named widgets besides Qt's inner parts.
    QStringList named;
    // findChildren is recursive. Unnamed widgets, names starting "qt_" and children of the tab bar
    // are skipped, leaving only the form's own names.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool inner = w->objectName().startsWith(QLatin1String("qt_")) ||
                           w->parentWidget() == ui.tab_convert->tabBar();  // its scroll buttons
        if (!w->objectName().isEmpty() && !inner)
            named << w->objectName();
    }
    QStringList expected;
    for (const Row& row : rows())
        expected << QString::fromLatin1(row.name);
    // Sorting makes the comparison order-free while keeping duplicates, so a repeated name still
    // shows up as a mismatch.
    named.sort();
    expected.sort();
    EXPECT_EQ(named.size(), 72);
    EXPECT_EQ(named, expected);
}

TEST_F(MainFormLayoutTest, InitialValuesAndRanges)
{
    struct IntRange {
        QSpinBox* box;
        int value;
    };
    // All four boxes range 0..999999 with step 1; only the single page's width box starts at 1,
    // the rest at 0.
    for (const IntRange& r : {IntRange{ui.spb_onepicconv_tar_width, 1}, IntRange{ui.spb_onepicconv_tar_height, 0},
                              IntRange{ui.spb_batchpicconv_tar_width, 0}, IntRange{ui.spb_batchpicconv_tar_height, 0}}) {
        SCOPED_TRACE(r.box->objectName().toStdString());
        EXPECT_EQ(r.box->minimum(), 0);
        EXPECT_EQ(r.box->maximum(), 999999);
        EXPECT_EQ(r.box->value(), r.value);
        EXPECT_EQ(r.box->singleStep(), 1);
    }

    struct DoubleRange {
        QDoubleSpinBox* box;
        double minimum, maximum;
        QString shown;
    };
    // Checking the shown text also checks the value and the two-decimal display: alpha boxes range
    // 1..2 and show "1.00", beta boxes range -1..0 and show "0.00".
    for (const DoubleRange& r : {DoubleRange{ui.spb_onepicconv_sharpen_alpha, 1.0, 2.0, "1.00"},
                                 DoubleRange{ui.spb_batchpicconv_sharpen_alpha, 1.0, 2.0, "1.00"},
                                 DoubleRange{ui.spb_onepicconv_sharpen_beta, -1.0, 0.0, "0.00"},
                                 DoubleRange{ui.spb_batchpicconv_sharpen_beta, -1.0, 0.0, "0.00"}}) {
        SCOPED_TRACE(r.box->objectName().toStdString());
        EXPECT_DOUBLE_EQ(r.box->minimum(), r.minimum);
        EXPECT_DOUBLE_EQ(r.box->maximum(), r.maximum);
        EXPECT_DOUBLE_EQ(r.box->singleStep(), 0.1);
        EXPECT_EQ(r.box->decimals(), 2);
        EXPECT_EQ(r.box->text(), r.shown);
    }

    // Both quality sliders run 10..100 and start at the maximum.
    for (QSlider* slider : {ui.sld_onepicconv_tar_quality, ui.sld_batchpicconv_tar_quality}) {
        SCOPED_TRACE(slider->objectName().toStdString());
        EXPECT_EQ(slider->minimum(), 10);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(slider->value(), 100);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    }

    // Both bars run 1..50, start at 24 and centre their text.
    for (QProgressBar* bar : {ui.prb_onepic_convert, ui.prb_batchpic_convert}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_EQ(bar->minimum(), 1);
        EXPECT_EQ(bar->maximum(), 50);
        EXPECT_EQ(bar->value(), 24);
        EXPECT_EQ(bar->alignment(), Qt::AlignCenter);
    }
    // Only the single page's bar is checked for size policy and an explicitly set left-to-right
    // direction.
    const QSizePolicy policy = ui.prb_onepic_convert->sizePolicy();
    EXPECT_EQ(policy.horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(policy.verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(policy.horizontalStretch(), 0);
    EXPECT_EQ(policy.verticalStretch(), 0);
    EXPECT_TRUE(ui.prb_onepic_convert->testAttribute(Qt::WA_SetLayoutDirection));
    EXPECT_EQ(ui.prb_onepic_convert->layoutDirection(), Qt::LeftToRight);

    // On the single page "keep size" starts checked; on the batch page neither radio button is.
    EXPECT_TRUE(ui.rb_onepicconv_tar_samesize->isChecked());
    EXPECT_FALSE(ui.rb_onepicconv_tar_customsize->isChecked());
    EXPECT_FALSE(ui.rb_batchpicconv_tar_samesize->isChecked());
    EXPECT_FALSE(ui.rb_batchpicconv_tar_customsize->isChecked());

    for (QCheckBox* box : {ui.chk_onepicconv_clarity, ui.chk_batchpicconv_clarity}) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->text().isEmpty());
    }

    // Every combo starts on its first item, the placeholder for the format lists.
    for (QComboBox* combo : {ui.cb_onepicconv_format, ui.cb_batchpicconv_srcformat, ui.cb_batchpicconv_tarformat,
                             ui.spb_onepicconv_tar_sizeratio, ui.spb_batchpicconv_tar_sizeratio})
        EXPECT_EQ(combo->currentIndex(), 0) << combo->objectName().toStdString();

    // Labels: centred unless the table says otherwise.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name == QLatin1String("lab_config_api")) {
            EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        } else if (name.contains(QLatin1String("_step"))) {
            EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter) << name.toStdString();
        } else if (name.startsWith(QLatin1String("lab_"))) {
            EXPECT_EQ(label->alignment(), Qt::AlignCenter) << name.toStdString();
        }
    }

    EXPECT_TRUE(ui.txt_clientservice_contact->isReadOnly());
    // Only names starting "edt_" are checked, which skips line edits belonging to other controls
    // such as spin boxes.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->objectName().startsWith(QLatin1String("edt_"))) {
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_FALSE(edit->isReadOnly());
        }
}

TEST_F(MainFormLayoutTest, ContactTextIsTwoParagraphsOfRichText)
{
    // The contact text must hold exactly two paragraphs with zero top and bottom margins. The
    // first fragment of the first uses the form's family at 10 points; the second paragraph's
    // first fragment uses a different family.
    QTextDocument* doc = ui.txt_clientservice_contact->document();
    ASSERT_EQ(doc->blockCount(), 2);
    const QTextBlock request = doc->firstBlock();
    const QTextBlock contact = request.next();
    EXPECT_FALSE(request.text().isEmpty());
    EXPECT_FALSE(contact.text().isEmpty());
    for (const QTextBlock& block : {request, contact}) {
        EXPECT_EQ(block.blockFormat().topMargin(), 0);
        EXPECT_EQ(block.blockFormat().bottomMargin(), 0);
    }
    const QFont requestFont = request.begin().fragment().charFormat().font();
    EXPECT_EQ(requestFont.family(), QStringLiteral("Microsoft YaHei"));
    EXPECT_EQ(requestFont.pointSize(), 10);
    EXPECT_EQ(contact.begin().fragment().charFormat().font().family(), QStringLiteral("Segoe UI"));
}

// Each page's controls are created in table order; the conversion pages then
// stack them in that order, with one control of each moved to the bottom.
TEST(MainFormLayoutOrderTest, CreationAndStackingOrder)
{
    // Declared before the window so it outlives it. It is installed only while setupUi runs, so
    // only the children the form creates are recorded.
    ChildAddedRecorder recorder;
    qApp->installEventFilter(&recorder);
    QMainWindow window;
    Ui_MainWindow ui;
    ui.setupUi(&window);
    qApp->removeEventFilter(&recorder);

    for (const char* page : {SINGLE, BATCH, SETTINGS, SERVICE}) {
        SCOPED_TRACE(page);
        QWidget* pageWidget = window.findChild<QWidget*>(QString::fromLatin1(page));
        ASSERT_NE(pageWidget, nullptr);

        QStringList tableOrder;
        for (const Row& row : rows())
            if (QLatin1String(row.parent) == QLatin1String(page))
                tableOrder << QString::fromLatin1(row.name);

        // Only widgets added directly to this page are kept, which drops the page's own
        // reparenting into the tab widget and any non-widget children.
        QStringList created;
        for (const auto& added : recorder.added)
            if (added.parent == pageWidget && added.child->isWidgetType())
                created << added.child->objectName();
        EXPECT_EQ(created, tableOrder);

        // children() lists siblings from the bottom of the stacking order up, so moving a name to
        // index 0 expects that widget lowered beneath its siblings. For example,
        // edt_onepicconv_tarpic is created after its select button and lowered so the button still
        // lies above it.
        QStringList expectedStack = tableOrder;
        if (QLatin1String(page) == QLatin1String(SINGLE))
            expectedStack.move(expectedStack.indexOf("edt_onepicconv_tarpic"), 0);
        if (QLatin1String(page) == QLatin1String(BATCH))
            expectedStack.move(expectedStack.indexOf("lab_batchpicconv_tar_quality_remark"), 0);

        QStringList stacked;
        for (QObject* child : pageWidget->children())
            if (child->isWidgetType())
                stacked << child->objectName();
        EXPECT_EQ(stacked, expectedStack);
    }
}

// A click on the right end of a path field lands on its select button.
TEST_F(MainFormLayoutTest, SelectButtonsLieAboveTheirPathFields)
{
    // Each edit spans x 30..584 and its button x 525..584, so the button covers the edit's right
    // end. For the single page's target pair the button is created first, which is why the order
    // test expects that edit lowered.
    const std::vector<std::pair<QLineEdit*, QToolButton*>> pairs = {
        {ui.edt_onepicconv_srcpic, ui.btn_onepicconv_selsrcpath},
        {ui.edt_onepicconv_tarpic, ui.btn_onepicconv_seltarpath},
        {ui.edt_batchpicconv_srcpath, ui.btn_batchpicconv_selsrcpath},
        {ui.edt_batchpicconv_tarpath, ui.btn_batchpicconv_seltarpath},
    };
    for (const auto& [edit, button] : pairs) {
        SCOPED_TRACE(button->objectName().toStdString());
        QWidget* page = edit->parentWidget();
        // For the single page's source edit, geometry (30, 50, 555, 32) gives a centre y of (50 +
        // 81) / 2 = 65.
        const int y = edit->geometry().center().y();
        // childAt returns the topmost widget, so x 525, 555 and 584 must hit the button and x 524,
        // just left of it, the edit.
        for (int x : {525, 555, 584})
            EXPECT_EQ(page->childAt(x, y), button) << "x " << x;
        EXPECT_EQ(page->childAt(524, y), edit);
    }
}

// Every text passes through the translator in the context "MainWindow".
TEST(MainFormLayoutTranslationTest, TextsAreLookedUpInTheMainWindowContext)
{
    // Installed only while setupUi runs, so the texts setupUi sets are looked up through it, and
    // the translator is removed before it goes out of scope.
    MarkingTranslator translator;
    qApp->installTranslator(&translator);
    QMainWindow window;
    Ui_MainWindow ui;
    ui.setupUi(&window);
    qApp->removeTranslator(&translator);

    // Mirrors the translator's wrapping so the expected strings stay readable.
    const auto marked = [](const QString& text) { return QStringLiteral("<<") + text + QStringLiteral(">>"); };
    EXPECT_EQ(window.windowTitle(), marked("图片格式转换"));
    EXPECT_EQ(ui.btn_onepicconv_convert->text(), marked("第 6 步：开始转换"));
    EXPECT_EQ(ui.lab_config_api->text(), marked("接口地址："));
    EXPECT_EQ(ui.cb_batchpicconv_tarformat->itemText(8), marked("ODD"));
    EXPECT_EQ(ui.spb_batchpicconv_tar_sizeratio->itemText(2), marked("指定尺寸为准"));
    EXPECT_EQ(ui.tab_convert->tabText(1), marked("批量图片转换"));
    // The rich-text source was replaced whole, so the plain text is the fixed paragraph's text.
    EXPECT_EQ(ui.txt_clientservice_contact->toPlainText(), QStringLiteral("translated contact"));
    // Every label named "lab_" must have been passed through the translator.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QLatin1String("lab_"))) {
            EXPECT_TRUE(label->text().startsWith(QStringLiteral("<<"))) << label->objectName().toStdString();
        }
    }
}

// Texts set again leave items, values, check states and current items alone.
TEST_F(MainFormLayoutTest, RetranslateKeepsState)
{
    // Changes selection, check and value state away from the defaults before the texts are set
    // again.
    ui.cb_batchpicconv_tarformat->setCurrentIndex(5);
    ui.spb_onepicconv_tar_sizeratio->setCurrentIndex(2);
    ui.rb_batchpicconv_tar_customsize->setChecked(true);
    ui.sld_onepicconv_tar_quality->setValue(40);
    ui.spb_batchpicconv_tar_height->setValue(321);
    ui.tab_convert->setCurrentIndex(1);

    // No translator is installed here, so every text returns to its source form.
    ui.retranslateUi(window.get());

    // The counts stay at 11 and 3, so combo items receive new texts in place and are not appended
    // a second time.
    EXPECT_EQ(ui.cb_batchpicconv_tarformat->count(), 11);
    EXPECT_EQ(ui.cb_batchpicconv_tarformat->currentIndex(), 5);
    EXPECT_EQ(ui.spb_onepicconv_tar_sizeratio->count(), 3);
    EXPECT_EQ(ui.spb_onepicconv_tar_sizeratio->currentIndex(), 2);
    EXPECT_TRUE(ui.rb_batchpicconv_tar_customsize->isChecked());
    EXPECT_EQ(ui.sld_onepicconv_tar_quality->value(), 40);
    EXPECT_EQ(ui.spb_batchpicconv_tar_height->value(), 321);
    EXPECT_EQ(ui.tab_convert->currentIndex(), 1);
    // After retranslation every text again matches the table.
    for (const Row& row : rows())
        if (!row.text.isEmpty()) {
            EXPECT_EQ(shownText(row), row.text) << row.name;
        }
}

// The sheets are applied: sample the rendered colours of a few controls.
TEST_F(MainFormLayoutTest, SheetsGiveTheWindowItsColours)
{
    // Shown before the grab; colourAt maps a widget-local point into window coordinates and
    // returns "#rrggbb".
    window->show();
    const QImage shot = window->grab().toImage();
    const auto colourAt = [&](QWidget* w, QPoint p) {
        return QColor(shot.pixel(w->mapTo(window.get(), p))).name();
    };

    // The central widget's corner takes its colour from the window's bare "*" rule.
    EXPECT_EQ(colourAt(ui.centralwidget, {1, 1}), QStringLiteral("#f1f5f7"));
    // The window's bare rule reaches every widget below it, the pages included.
    EXPECT_EQ(colourAt(ui.tab_item_clientservice, {10, 300}), QStringLiteral("#f1f5f7"));
    EXPECT_EQ(colourAt(ui.txt_clientservice_contact, {300, 100}), QStringLiteral("#ffffff"));
    QTabBar* bar = ui.tab_convert->tabBar();
    // Tab 0 is unselected because index 3 is current. Samples sit 4 px from the left and 3 px
    // above the bottom to keep clear of the border and rounded corners.
    const QRect unselected = bar->tabRect(0);
    const QRect selected = bar->tabRect(3);
    EXPECT_EQ(colourAt(bar, {unselected.left() + 4, unselected.bottom() - 3}), QStringLiteral("#d1dde0"));
    EXPECT_EQ(colourAt(bar, {selected.left() + 4, selected.bottom() - 3}), QStringLiteral("#f2f5f6"));

    // The single page is painted only once it is current, so a second grab is taken after
    // switching.
    ui.tab_convert->setCurrentIndex(0);
    const QImage single = window->grab().toImage();
    const auto singleAt = [&](QWidget* w, QPoint p) {
        return QColor(single.pixel(w->mapTo(window.get(), p))).name();
    };
    // The point (12, 4) lies inside the button, past the 8 px corner radius, so it shows the fill
    // rather than the border.
    EXPECT_EQ(singleAt(ui.btn_onepicconv_convert, {12, 4}), QStringLiteral("#1d6978"));
    EXPECT_EQ(singleAt(ui.btn_onepicconv_clarity_defval, {12, 4}), QStringLiteral("#fefefe"));
    EXPECT_EQ(singleAt(ui.btn_onepicconv_selsrcpath, {12, 4}), QStringLiteral("#fefefe"));
    // Column 0 of the edit is its 1 px border, so it shows the border colour rather than the white
    // fill.
    EXPECT_EQ(singleAt(ui.edt_onepicconv_srcpic, {0, 16}), QStringLiteral("#dfe1e5"));
    // With the slider at 100 the teal part spans the whole groove.
    EXPECT_EQ(singleAt(ui.sld_onepicconv_tar_quality, {20, 15}), QStringLiteral("#1d6978"));
    // Column 0 of the spin box is likewise its sheet's border.
    EXPECT_EQ(singleAt(ui.spb_onepicconv_tar_width, {0, 13}), QStringLiteral("#dfe1e5"));
}

}  // namespace
