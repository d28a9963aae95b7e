/*
 * Builds the main window's widget tree by hand: a tab widget with four pages (single picture,
 * batch, settings, customer service). Every child is placed at fixed pixel coordinates with no
 * layouts, and takes its fonts from the two font helpers and its look from style_sheets. setupUi
 * must run once on a fresh window before anything reads the members: it creates every widget,
 * calls retranslateUi to fill all visible texts, opens on the last page and connects slots by
 * object name. retranslateUi only sets texts, so it can run again after setupUi to re-read them
 * through the translators.
 */
#include "main_form/ui_mainwindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QFont>
#include <QtWidgets/QSizePolicy>

#include "main_form/style_sheets.h"

using namespace main_form;

namespace {

// Initial contact text; the application shows its own translated text instead.
const char* const CONTACT_HTML =
    "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" />"
    "<style type=\"text/css\">p, li { white-space: pre-wrap; }</style></head>"
    "<body style=\" font-family:'Microsoft YaHei'; font-size:10pt; font-weight:400; font-style:normal;\">"
    "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\">"
    "如果您在使用本软件的过程中遇到任何问题，请与我们联系。</p>"
    "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\">"
    "<span style=\" font-family:'Segoe UI';\">客服微信：picconvert-support</span></p>"
    "</body></html>";

// The window's typeface; widgets without a size take theirs from the parent.
QFont yaheiFamilyFont()
{
    // Only the family list is set, with one entry; weight and style stay at QFont's defaults.
    QFont font;
    font.setFamilies({QString::fromUtf8("Microsoft YaHei")});
    return font;
}

QFont yaheiFont(int pointSize)
{
    QFont font = yaheiFamilyFont();
    // Point size on top of the family: the window and most widgets use 9, the select and
    // default-value buttons 8, and the contact text 10.
    font.setPointSize(pointSize);
    return font;
}

void addEmptyItems(QComboBox* comboBox, int count)
{
    // Placeholders only: retranslateUi fills each slot by index, so the count must equal the
    // number of setItemText calls for that box, here 10, 3, 10, 11 and 3 in order of creation.
    for (int i = 0; i < count; ++i)
        comboBox->addItem(QString());
}

}  // namespace

void Ui_MainWindow::setupUi(QMainWindow* MainWindow)
{
    // Object names are what connectSlotsByName matches against slots named on_<name>_<signal>, so
    // renaming a widget here cuts it off from such a slot.
    MainWindow->setObjectName("MainWindow");
    // Only a starting size: with no layouts, the children keep their fixed positions when the
    // window is resized.
    MainWindow->resize(626, 550);
    // Set on the window, so any child that sets no font of its own inherits this 9 pt one.
    MainWindow->setFont(yaheiFont(9));
    MainWindow->setStyleSheet(STYLE_WINDOW);

    // Parented to the window at once, then handed over as its central widget at the end of
    // setupUi.
    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName("centralwidget");

    tab_convert = new QTabWidget(centralwidget);
    // Inside the 626x550 window this leaves 4 px free on the right (4 + 618 = 622) and 6 px below
    // (3 + 541 = 544).
    tab_convert->setGeometry(QRect(4, 3, 618, 541));
    tab_convert->setFont(yaheiFont(9));
    // Its own sheet styles the pane and tabs; the window sheet's background still reaches the
    // pages through the cascade.
    tab_convert->setStyleSheet(STYLE_TAB_WIDGET);
    tab_convert->setObjectName("tab_convert");

    // ---- Single-picture page ----
    tab_item_single_convert = new QWidget();
    // Created without a parent; addTab later makes it a page of tab_convert.
    tab_item_single_convert->setObjectName("tab_item_single_convert");

    lab_onepicconv_step1_remark = new QLabel(tab_item_single_convert);
    // Positions are absolute pixels in the page; the step captions run down at y 20, 96, 128, 196
    // and 297, each with its controls just below or beside it.
    lab_onepicconv_step1_remark->setGeometry(QRect(32, 20, 551, 16));
    lab_onepicconv_step1_remark->setFont(yaheiFont(9));
    lab_onepicconv_step1_remark->setObjectName("lab_onepicconv_step1_remark");

    cb_onepicconv_format = new QComboBox(tab_item_single_convert);
    // Sits right of the step-2 caption, which spans x 32..265, so the two read as one line.
    cb_onepicconv_format->setGeometry(QRect(270, 89, 111, 30));
    cb_onepicconv_format->setFont(yaheiFont(9));
    cb_onepicconv_format->setStyleSheet(STYLE_COMBO_BOX);
    cb_onepicconv_format->setObjectName("cb_onepicconv_format");
    // Ten slots: a placeholder at index 0 and nine formats after it.
    addEmptyItems(cb_onepicconv_format, 10);

    edt_onepicconv_srcpic = new QLineEdit(tab_item_single_convert);
    edt_onepicconv_srcpic->setGeometry(QRect(30, 50, 555, 32));
    // A family but no size: STYLE_LINE_EDIT's 14px font-size sets how large the path text is.
    edt_onepicconv_srcpic->setFont(yaheiFamilyFont());
    edt_onepicconv_srcpic->setStyleSheet(STYLE_LINE_EDIT);
    edt_onepicconv_srcpic->setObjectName("edt_onepicconv_srcpic");

    btn_onepicconv_selsrcpath = new QToolButton(tab_item_single_convert);
    // Overlaps the edit's right end: the edit spans x 30..585 and the button 525..585, so the
    // button lies over the last 60 px of the edit.
    btn_onepicconv_selsrcpath->setGeometry(QRect(525, 50, 60, 32));
    btn_onepicconv_selsrcpath->setFont(yaheiFont(8));
    btn_onepicconv_selsrcpath->setStyleSheet(STYLE_TOOL_BUTTON);
    btn_onepicconv_selsrcpath->setObjectName("btn_onepicconv_selsrcpath");

    lab_onepicconv_step2_remark = new QLabel(tab_item_single_convert);
    lab_onepicconv_step2_remark->setGeometry(QRect(32, 96, 233, 16));
    lab_onepicconv_step2_remark->setFont(yaheiFont(9));
    lab_onepicconv_step2_remark->setObjectName("lab_onepicconv_step2_remark");

    btn_onepicconv_seltarpath = new QToolButton(tab_item_single_convert);
    btn_onepicconv_seltarpath->setGeometry(QRect(525, 154, 60, 32));
    btn_onepicconv_seltarpath->setFont(yaheiFont(8));
    btn_onepicconv_seltarpath->setStyleSheet(STYLE_TOOL_BUTTON);
    btn_onepicconv_seltarpath->setObjectName("btn_onepicconv_seltarpath");

    edt_onepicconv_tarpic = new QLineEdit(tab_item_single_convert);
    // Same span as the source edit, with its own select button over x 525..585.
    edt_onepicconv_tarpic->setGeometry(QRect(30, 154, 555, 32));
    edt_onepicconv_tarpic->setFont(yaheiFamilyFont());
    edt_onepicconv_tarpic->setStyleSheet(STYLE_LINE_EDIT);
    edt_onepicconv_tarpic->setObjectName("edt_onepicconv_tarpic");

    lab_onepicconv_step3_remark = new QLabel(tab_item_single_convert);
    lab_onepicconv_step3_remark->setGeometry(QRect(32, 128, 541, 16));
    lab_onepicconv_step3_remark->setFont(yaheiFont(9));
    lab_onepicconv_step3_remark->setObjectName("lab_onepicconv_step3_remark");

    btn_onepicconv_convert = new QPushButton(tab_item_single_convert);
    // Near the foot of the page at y 420..455, above the progress bar at 480.
    btn_onepicconv_convert->setGeometry(QRect(218, 420, 161, 35));
    btn_onepicconv_convert->setFont(yaheiFont(9));
    btn_onepicconv_convert->setStyleSheet(STYLE_PRIMARY_BUTTON);
    btn_onepicconv_convert->setObjectName("btn_onepicconv_convert");

    lab_onepicconv_step4_remark = new QLabel(tab_item_single_convert);
    lab_onepicconv_step4_remark->setGeometry(QRect(32, 196, 551, 16));
    lab_onepicconv_step4_remark->setFont(yaheiFont(9));
    lab_onepicconv_step4_remark->setObjectName("lab_onepicconv_step4_remark");

    rb_onepicconv_tar_samesize = new QRadioButton(tab_item_single_convert);
    rb_onepicconv_tar_samesize->setGeometry(QRect(34, 222, 100, 21));
    rb_onepicconv_tar_samesize->setFont(yaheiFont(9));
    // Starts checked; the two radio buttons share a parent and are auto-exclusive, so checking the
    // custom-size one clears this one.
    rb_onepicconv_tar_samesize->setChecked(true);
    rb_onepicconv_tar_samesize->setObjectName("rb_onepicconv_tar_samesize");

    rb_onepicconv_tar_customsize = new QRadioButton(tab_item_single_convert);
    // Sits beside the same-size button on the same row at y 222.
    rb_onepicconv_tar_customsize->setGeometry(QRect(141, 222, 125, 22));
    rb_onepicconv_tar_customsize->setFont(yaheiFont(9));
    rb_onepicconv_tar_customsize->setObjectName("rb_onepicconv_tar_customsize");

    lab_onepicconv_tar_width = new QLabel(tab_item_single_convert);
    lab_onepicconv_tar_width->setGeometry(QRect(207, 260, 60, 16));
    lab_onepicconv_tar_width->setFont(yaheiFont(9));
    lab_onepicconv_tar_width->setAlignment(Qt::AlignCenter);
    lab_onepicconv_tar_width->setObjectName("lab_onepicconv_tar_width");

    spb_onepicconv_tar_width = new QSpinBox(tab_item_single_convert);
    // Width box between its caption at x 207..267 and the height caption at 335..395.
    spb_onepicconv_tar_width->setGeometry(QRect(271, 255, 61, 27));
    spb_onepicconv_tar_width->setStyleSheet(STYLE_SPIN_BOX);
    spb_onepicconv_tar_width->setMinimum(0);
    spb_onepicconv_tar_width->setMaximum(999999);
    // Range 0..999999 and starts at 1; the height box here and both batch boxes keep QSpinBox's
    // start value, the minimum 0.
    spb_onepicconv_tar_width->setValue(1);
    spb_onepicconv_tar_width->setObjectName("spb_onepicconv_tar_width");

    spb_onepicconv_tar_height = new QSpinBox(tab_item_single_convert);
    spb_onepicconv_tar_height->setGeometry(QRect(396, 255, 61, 27));
    spb_onepicconv_tar_height->setStyleSheet(STYLE_SPIN_BOX);
    spb_onepicconv_tar_height->setMinimum(0);
    spb_onepicconv_tar_height->setMaximum(999999);
    spb_onepicconv_tar_height->setObjectName("spb_onepicconv_tar_height");

    lab_onepicconv_tar_height = new QLabel(tab_item_single_convert);
    lab_onepicconv_tar_height->setGeometry(QRect(335, 261, 60, 16));
    lab_onepicconv_tar_height->setFont(yaheiFont(9));
    lab_onepicconv_tar_height->setAlignment(Qt::AlignCenter);
    lab_onepicconv_tar_height->setObjectName("lab_onepicconv_tar_height");

    lab_onepicconv_step5_remark = new QLabel(tab_item_single_convert);
    lab_onepicconv_step5_remark->setGeometry(QRect(32, 297, 265, 16));
    lab_onepicconv_step5_remark->setFont(yaheiFont(9));
    lab_onepicconv_step5_remark->setObjectName("lab_onepicconv_step5_remark");

    lab_onepicconv_tar_quality = new QLabel(tab_item_single_convert);
    // Shows the slider's starting value as text; nothing in this file updates it when the slider
    // moves.
    lab_onepicconv_tar_quality->setGeometry(QRect(462, 370, 31, 16));
    lab_onepicconv_tar_quality->setFont(yaheiFont(9));
    lab_onepicconv_tar_quality->setStyleSheet(STYLE_TRANSPARENT);
    lab_onepicconv_tar_quality->setAlignment(Qt::AlignCenter);
    lab_onepicconv_tar_quality->setObjectName("lab_onepicconv_tar_quality");

    sld_onepicconv_tar_quality = new QSlider(tab_item_single_convert);
    sld_onepicconv_tar_quality->setGeometry(QRect(199, 365, 211, 31));
    sld_onepicconv_tar_quality->setStyleSheet(STYLE_SLIDER);
    // Range 10..100, starting at 100, so no quality below 10 can be picked.
    sld_onepicconv_tar_quality->setMinimum(10);
    sld_onepicconv_tar_quality->setMaximum(100);
    sld_onepicconv_tar_quality->setValue(100);
    sld_onepicconv_tar_quality->setOrientation(Qt::Horizontal);
    sld_onepicconv_tar_quality->setObjectName("sld_onepicconv_tar_quality");

    lab_onepicconv_tar_quality_low = new QLabel(tab_item_single_convert);
    // The low and high labels flank the slider, which spans x 199..410, at 145..196 and 417..457.
    lab_onepicconv_tar_quality_low->setGeometry(QRect(145, 368, 51, 21));
    lab_onepicconv_tar_quality_low->setFont(yaheiFont(9));
    lab_onepicconv_tar_quality_low->setStyleSheet(STYLE_TRANSPARENT);
    lab_onepicconv_tar_quality_low->setAlignment(Qt::AlignCenter);
    lab_onepicconv_tar_quality_low->setObjectName("lab_onepicconv_tar_quality_low");

    lab_onepicconv_tar_quality_high = new QLabel(tab_item_single_convert);
    lab_onepicconv_tar_quality_high->setGeometry(QRect(417, 367, 40, 21));
    lab_onepicconv_tar_quality_high->setFont(yaheiFont(9));
    lab_onepicconv_tar_quality_high->setStyleSheet(STYLE_TRANSPARENT);
    lab_onepicconv_tar_quality_high->setAlignment(Qt::AlignCenter);
    lab_onepicconv_tar_quality_high->setObjectName("lab_onepicconv_tar_quality_high");

    spb_onepicconv_tar_sizeratio = new QComboBox(tab_item_single_convert);
    // A QComboBox of three slots for how the size is kept (by width ratio, by height ratio, by the
    // given size); its texts come from retranslateUi.
    spb_onepicconv_tar_sizeratio->setGeometry(QRect(270, 218, 187, 30));
    spb_onepicconv_tar_sizeratio->setFont(yaheiFont(9));
    spb_onepicconv_tar_sizeratio->setStyleSheet(STYLE_COMBO_BOX);
    spb_onepicconv_tar_sizeratio->setObjectName("spb_onepicconv_tar_sizeratio");
    addEmptyItems(spb_onepicconv_tar_sizeratio, 3);

    prb_onepic_convert = new QProgressBar(tab_item_single_convert);
    prb_onepic_convert->setGeometry(QRect(8, 480, 600, 23));
    QSizePolicy progressPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    progressPolicy.setHorizontalStretch(0);
    progressPolicy.setVerticalStretch(0);
    // Keeps the height-for-width flag of the bar's default policy, so only the two stretch
    // directions change.
    progressPolicy.setHeightForWidth(prb_onepic_convert->sizePolicy().hasHeightForWidth());
    prb_onepic_convert->setSizePolicy(progressPolicy);
    prb_onepic_convert->setLayoutDirection(Qt::LeftToRight);
    prb_onepic_convert->setMinimum(1);
    prb_onepic_convert->setMaximum(50);
    // QProgressBar's default text is the percentage of the range: (24 - 1) * 100 / (50 - 1) = 46,
    // so it starts at 46%.
    prb_onepic_convert->setValue(24);
    prb_onepic_convert->setAlignment(Qt::AlignCenter);
    prb_onepic_convert->setObjectName("prb_onepic_convert");

    spb_onepicconv_sharpen_alpha = new QDoubleSpinBox(tab_item_single_convert);
    spb_onepicconv_sharpen_alpha->setGeometry(QRect(183, 328, 62, 27));
    spb_onepicconv_sharpen_alpha->setStyleSheet(STYLE_SPIN_BOX);
    // Range 1.0..2.0 in steps of 0.1; QDoubleSpinBox starts at 0, so raising the minimum moves the
    // value to 1.00.
    spb_onepicconv_sharpen_alpha->setMinimum(1.0);
    spb_onepicconv_sharpen_alpha->setMaximum(2.0);
    spb_onepicconv_sharpen_alpha->setSingleStep(0.1);
    spb_onepicconv_sharpen_alpha->setObjectName("spb_onepicconv_sharpen_alpha");

    lab_onepicconv_sharpen_beta_remark = new QLabel(tab_item_single_convert);
    lab_onepicconv_sharpen_beta_remark->setGeometry(QRect(247, 333, 145, 16));
    lab_onepicconv_sharpen_beta_remark->setFont(yaheiFont(9));
    lab_onepicconv_sharpen_beta_remark->setAlignment(Qt::AlignCenter);
    lab_onepicconv_sharpen_beta_remark->setObjectName("lab_onepicconv_sharpen_beta_remark");

    spb_onepicconv_sharpen_beta = new QDoubleSpinBox(tab_item_single_convert);
    spb_onepicconv_sharpen_beta->setGeometry(QRect(396, 328, 62, 27));
    spb_onepicconv_sharpen_beta->setStyleSheet(STYLE_SPIN_BOX);
    spb_onepicconv_sharpen_beta->setMinimum(-1.0);
    // Range -1.0..0.0 in steps of 0.1; the start value 0 already lies in it and stays.
    spb_onepicconv_sharpen_beta->setMaximum(0.0);
    spb_onepicconv_sharpen_beta->setSingleStep(0.1);
    spb_onepicconv_sharpen_beta->setObjectName("spb_onepicconv_sharpen_beta");

    chk_onepicconv_clarity = new QCheckBox(tab_item_single_convert);
    // Only the 16x20 box: its text is set empty in retranslateUi, and the step-5 caption to its
    // left, spanning x 32..297, serves as its label.
    chk_onepicconv_clarity->setGeometry(QRect(305, 296, 16, 20));
    chk_onepicconv_clarity->setObjectName("chk_onepicconv_clarity");

    lab_onepicconv_tar_quality_remark = new QLabel(tab_item_single_convert);
    lab_onepicconv_tar_quality_remark->setGeometry(QRect(35, 368, 111, 21));
    lab_onepicconv_tar_quality_remark->setFont(yaheiFont(9));
    lab_onepicconv_tar_quality_remark->setStyleSheet(STYLE_TRANSPARENT);
    lab_onepicconv_tar_quality_remark->setAlignment(Qt::AlignCenter);
    lab_onepicconv_tar_quality_remark->setObjectName("lab_onepicconv_tar_quality_remark");

    btn_onepicconv_clarity_defval = new QPushButton(tab_item_single_convert);
    // Ends at x 415, level with the check box on the row y 293..318.
    btn_onepicconv_clarity_defval->setGeometry(QRect(334, 293, 81, 25));
    btn_onepicconv_clarity_defval->setFont(yaheiFont(8));
    btn_onepicconv_clarity_defval->setStyleSheet(STYLE_SECONDARY_BUTTON);
    btn_onepicconv_clarity_defval->setObjectName("btn_onepicconv_clarity_defval");

    lab_onepicconv_sharpen_alpha_remark = new QLabel(tab_item_single_convert);
    // The alpha caption spans x 35..180 ahead of its box at 183, as the beta caption (247..392)
    // does ahead of its box at 396.
    lab_onepicconv_sharpen_alpha_remark->setGeometry(QRect(35, 333, 145, 16));
    lab_onepicconv_sharpen_alpha_remark->setFont(yaheiFont(9));
    lab_onepicconv_sharpen_alpha_remark->setAlignment(Qt::AlignCenter);
    lab_onepicconv_sharpen_alpha_remark->setObjectName("lab_onepicconv_sharpen_alpha_remark");

    // Bottom to top. The target path edit goes first so that its select
    // button, which covers the edit's right end, receives the clicks there.
    edt_onepicconv_tarpic->raise();
    // The source select button is raised after its edit as well, so it too lies over the edit's
    // right end.
    lab_onepicconv_step1_remark->raise();
    cb_onepicconv_format->raise();
    edt_onepicconv_srcpic->raise();
    btn_onepicconv_selsrcpath->raise();
    lab_onepicconv_step2_remark->raise();
    btn_onepicconv_seltarpath->raise();
    lab_onepicconv_step3_remark->raise();
    btn_onepicconv_convert->raise();
    lab_onepicconv_step4_remark->raise();
    rb_onepicconv_tar_samesize->raise();
    rb_onepicconv_tar_customsize->raise();
    lab_onepicconv_tar_width->raise();
    spb_onepicconv_tar_width->raise();
    spb_onepicconv_tar_height->raise();
    lab_onepicconv_tar_height->raise();
    lab_onepicconv_step5_remark->raise();
    lab_onepicconv_tar_quality->raise();
    sld_onepicconv_tar_quality->raise();
    lab_onepicconv_tar_quality_low->raise();
    lab_onepicconv_tar_quality_high->raise();
    spb_onepicconv_tar_sizeratio->raise();
    prb_onepic_convert->raise();
    spb_onepicconv_sharpen_alpha->raise();
    lab_onepicconv_sharpen_beta_remark->raise();
    spb_onepicconv_sharpen_beta->raise();
    chk_onepicconv_clarity->raise();
    lab_onepicconv_tar_quality_remark->raise();
    btn_onepicconv_clarity_defval->raise();
    lab_onepicconv_sharpen_alpha_remark->raise();
    // Page index 0; addTab gives the parentless page to the tab widget, which then owns it. The
    // tab text stays empty until retranslateUi.
    tab_convert->addTab(tab_item_single_convert, QString());

    // ---- Batch page ----
    tab_item_batch_convert = new QWidget();
    // Same pattern as the single page, with one extra step for the source format, so the later
    // rows sit lower.
    tab_item_batch_convert->setObjectName("tab_item_batch_convert");

    lab_batchpicconv_step1_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_step1_remark->setGeometry(QRect(32, 20, 551, 16));
    lab_batchpicconv_step1_remark->setFont(yaheiFont(9));
    lab_batchpicconv_step1_remark->setObjectName("lab_batchpicconv_step1_remark");

    btn_batchpicconv_convert = new QPushButton(tab_item_batch_convert);
    // Created early but placed near the foot at y 429..464; creation order sets only the default
    // stacking, which the raise calls below replace.
    btn_batchpicconv_convert->setGeometry(QRect(218, 429, 161, 35));
    btn_batchpicconv_convert->setFont(yaheiFont(9));
    btn_batchpicconv_convert->setStyleSheet(STYLE_PRIMARY_BUTTON);
    btn_batchpicconv_convert->setObjectName("btn_batchpicconv_convert");

    lab_batchpicconv_step2_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_step2_remark->setGeometry(QRect(32, 96, 221, 16));
    lab_batchpicconv_step2_remark->setFont(yaheiFont(9));
    lab_batchpicconv_step2_remark->setObjectName("lab_batchpicconv_step2_remark");

    cb_batchpicconv_srcformat = new QComboBox(tab_item_batch_convert);
    cb_batchpicconv_srcformat->setGeometry(QRect(260, 90, 111, 30));
    cb_batchpicconv_srcformat->setFont(yaheiFont(9));
    cb_batchpicconv_srcformat->setStyleSheet(STYLE_COMBO_BOX);
    cb_batchpicconv_srcformat->setObjectName("cb_batchpicconv_srcformat");
    // Ten slots, like the single page's target list.
    addEmptyItems(cb_batchpicconv_srcformat, 10);

    edt_batchpicconv_srcpath = new QLineEdit(tab_item_batch_convert);
    edt_batchpicconv_srcpath->setGeometry(QRect(30, 50, 555, 32));
    edt_batchpicconv_srcpath->setFont(yaheiFamilyFont());
    edt_batchpicconv_srcpath->setStyleSheet(STYLE_LINE_EDIT);
    edt_batchpicconv_srcpath->setObjectName("edt_batchpicconv_srcpath");

    lab_batchpicconv_step3_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_step3_remark->setGeometry(QRect(32, 128, 551, 16));
    lab_batchpicconv_step3_remark->setFont(yaheiFont(9));
    lab_batchpicconv_step3_remark->setObjectName("lab_batchpicconv_step3_remark");

    edt_batchpicconv_tarpath = new QLineEdit(tab_item_batch_convert);
    // Spans x 30..585 like the source edit, with its select button over x 525..585.
    edt_batchpicconv_tarpath->setGeometry(QRect(30, 155, 555, 32));
    edt_batchpicconv_tarpath->setFont(yaheiFamilyFont());
    edt_batchpicconv_tarpath->setStyleSheet(STYLE_LINE_EDIT);
    edt_batchpicconv_tarpath->setObjectName("edt_batchpicconv_tarpath");

    btn_batchpicconv_seltarpath = new QToolButton(tab_item_batch_convert);
    btn_batchpicconv_seltarpath->setGeometry(QRect(525, 155, 60, 32));
    btn_batchpicconv_seltarpath->setFont(yaheiFont(8));
    btn_batchpicconv_seltarpath->setStyleSheet(STYLE_TOOL_BUTTON);
    btn_batchpicconv_seltarpath->setObjectName("btn_batchpicconv_seltarpath");

    btn_batchpicconv_selsrcpath = new QToolButton(tab_item_batch_convert);
    btn_batchpicconv_selsrcpath->setGeometry(QRect(525, 50, 60, 32));
    btn_batchpicconv_selsrcpath->setFont(yaheiFont(8));
    btn_batchpicconv_selsrcpath->setStyleSheet(STYLE_TOOL_BUTTON);
    btn_batchpicconv_selsrcpath->setObjectName("btn_batchpicconv_selsrcpath");

    lab_batchpicconv_step4_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_step4_remark->setGeometry(QRect(32, 199, 221, 16));
    lab_batchpicconv_step4_remark->setFont(yaheiFont(9));
    lab_batchpicconv_step4_remark->setObjectName("lab_batchpicconv_step4_remark");

    cb_batchpicconv_tarformat = new QComboBox(tab_item_batch_convert);
    cb_batchpicconv_tarformat->setGeometry(QRect(260, 194, 111, 30));
    cb_batchpicconv_tarformat->setFont(yaheiFont(9));
    cb_batchpicconv_tarformat->setStyleSheet(STYLE_COMBO_BOX);
    cb_batchpicconv_tarformat->setObjectName("cb_batchpicconv_tarformat");
    // Eleven slots where the other two format lists have ten, so from index 8 on an index here
    // names a different format than the same index in the source list.
    addEmptyItems(cb_batchpicconv_tarformat, 11);

    lab_batchpicconv_step5_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_step5_remark->setGeometry(QRect(32, 229, 551, 16));
    lab_batchpicconv_step5_remark->setFont(yaheiFont(9));
    lab_batchpicconv_step5_remark->setObjectName("lab_batchpicconv_step5_remark");

    spb_batchpicconv_tar_width = new QSpinBox(tab_item_batch_convert);
    spb_batchpicconv_tar_width->setGeometry(QRect(272, 289, 61, 27));
    spb_batchpicconv_tar_width->setStyleSheet(STYLE_SPIN_BOX);
    spb_batchpicconv_tar_width->setMinimum(0);
    spb_batchpicconv_tar_width->setMaximum(999999);
    // Range 0..999999; no start value is set, so it shows 0, as does the height box.
    spb_batchpicconv_tar_width->setObjectName("spb_batchpicconv_tar_width");

    rb_batchpicconv_tar_customsize = new QRadioButton(tab_item_batch_convert);
    rb_batchpicconv_tar_customsize->setGeometry(QRect(136, 258, 125, 22));
    rb_batchpicconv_tar_customsize->setFont(yaheiFont(9));
    rb_batchpicconv_tar_customsize->setObjectName("rb_batchpicconv_tar_customsize");

    spb_batchpicconv_tar_height = new QSpinBox(tab_item_batch_convert);
    spb_batchpicconv_tar_height->setGeometry(QRect(395, 289, 61, 27));
    spb_batchpicconv_tar_height->setStyleSheet(STYLE_SPIN_BOX);
    spb_batchpicconv_tar_height->setMinimum(0);
    spb_batchpicconv_tar_height->setMaximum(999999);
    spb_batchpicconv_tar_height->setObjectName("spb_batchpicconv_tar_height");

    rb_batchpicconv_tar_samesize = new QRadioButton(tab_item_batch_convert);
    rb_batchpicconv_tar_samesize->setGeometry(QRect(34, 258, 100, 22));
    rb_batchpicconv_tar_samesize->setFont(yaheiFont(9));
    // Unlike the single page, neither radio button here starts checked.
    rb_batchpicconv_tar_samesize->setObjectName("rb_batchpicconv_tar_samesize");

    lab_batchpicconv_tar_height = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_tar_height->setGeometry(QRect(335, 294, 60, 16));
    lab_batchpicconv_tar_height->setFont(yaheiFont(9));
    lab_batchpicconv_tar_height->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_tar_height->setObjectName("lab_batchpicconv_tar_height");

    lab_batchpicconv_tar_width = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_tar_width->setGeometry(QRect(209, 294, 60, 16));
    lab_batchpicconv_tar_width->setFont(yaheiFont(9));
    lab_batchpicconv_tar_width->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_tar_width->setObjectName("lab_batchpicconv_tar_width");

    sld_batchpicconv_tar_quality = new QSlider(tab_item_batch_convert);
    // Range 10..100 starting at 100, matching the single page's slider, on the row at y 386.
    sld_batchpicconv_tar_quality->setGeometry(QRect(199, 386, 211, 31));
    sld_batchpicconv_tar_quality->setStyleSheet(STYLE_SLIDER);
    sld_batchpicconv_tar_quality->setMinimum(10);
    sld_batchpicconv_tar_quality->setMaximum(100);
    sld_batchpicconv_tar_quality->setValue(100);
    sld_batchpicconv_tar_quality->setOrientation(Qt::Horizontal);
    sld_batchpicconv_tar_quality->setObjectName("sld_batchpicconv_tar_quality");

    lab_batchpicconv_tar_quality = new QLabel(tab_item_batch_convert);
    // Shows the slider's starting value, 100, as text, at x 460..491 just right of the high label.
    lab_batchpicconv_tar_quality->setGeometry(QRect(460, 393, 31, 16));
    lab_batchpicconv_tar_quality->setFont(yaheiFont(9));
    lab_batchpicconv_tar_quality->setStyleSheet(STYLE_TRANSPARENT);
    lab_batchpicconv_tar_quality->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_tar_quality->setObjectName("lab_batchpicconv_tar_quality");

    lab_batchpicconv_tar_quality_high = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_tar_quality_high->setGeometry(QRect(415, 390, 40, 21));
    lab_batchpicconv_tar_quality_high->setFont(yaheiFont(9));
    lab_batchpicconv_tar_quality_high->setStyleSheet(STYLE_TRANSPARENT);
    lab_batchpicconv_tar_quality_high->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_tar_quality_high->setObjectName("lab_batchpicconv_tar_quality_high");

    lab_batchpicconv_tar_quality_low = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_tar_quality_low->setGeometry(QRect(145, 389, 51, 21));
    lab_batchpicconv_tar_quality_low->setFont(yaheiFont(9));
    lab_batchpicconv_tar_quality_low->setStyleSheet(STYLE_TRANSPARENT);
    lab_batchpicconv_tar_quality_low->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_tar_quality_low->setObjectName("lab_batchpicconv_tar_quality_low");

    lab_batchpicconv_step6_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_step6_remark->setGeometry(QRect(32, 327, 265, 16));
    lab_batchpicconv_step6_remark->setFont(yaheiFont(9));
    lab_batchpicconv_step6_remark->setObjectName("lab_batchpicconv_step6_remark");

    spb_batchpicconv_tar_sizeratio = new QComboBox(tab_item_batch_convert);
    // The three-slot size rule box, 185 px wide here against 187 on the single page.
    spb_batchpicconv_tar_sizeratio->setGeometry(QRect(270, 252, 185, 30));
    spb_batchpicconv_tar_sizeratio->setFont(yaheiFont(9));
    spb_batchpicconv_tar_sizeratio->setStyleSheet(STYLE_COMBO_BOX);
    spb_batchpicconv_tar_sizeratio->setObjectName("spb_batchpicconv_tar_sizeratio");
    addEmptyItems(spb_batchpicconv_tar_sizeratio, 3);

    prb_batchpic_convert = new QProgressBar(tab_item_batch_convert);
    // Same 1..50 range at 24 (46%) as the single page's bar, without the size policy and layout
    // direction set there.
    prb_batchpic_convert->setGeometry(QRect(8, 480, 600, 23));
    prb_batchpic_convert->setMinimum(1);
    prb_batchpic_convert->setMaximum(50);
    prb_batchpic_convert->setValue(24);
    prb_batchpic_convert->setAlignment(Qt::AlignCenter);
    prb_batchpic_convert->setObjectName("prb_batchpic_convert");

    lab_batchpicconv_sharpen_beta_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_sharpen_beta_remark->setGeometry(QRect(247, 361, 145, 16));
    lab_batchpicconv_sharpen_beta_remark->setFont(yaheiFont(9));
    lab_batchpicconv_sharpen_beta_remark->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_sharpen_beta_remark->setObjectName("lab_batchpicconv_sharpen_beta_remark");

    btn_batchpicconv_clarity_defval = new QPushButton(tab_item_batch_convert);
    btn_batchpicconv_clarity_defval->setGeometry(QRect(334, 324, 81, 25));
    btn_batchpicconv_clarity_defval->setFont(yaheiFont(8));
    btn_batchpicconv_clarity_defval->setStyleSheet(STYLE_SECONDARY_BUTTON);
    btn_batchpicconv_clarity_defval->setObjectName("btn_batchpicconv_clarity_defval");

    chk_batchpicconv_clarity = new QCheckBox(tab_item_batch_convert);
    // The bare 16x20 box again, with the step-6 caption (x 32..297) to its left serving as its
    // label.
    chk_batchpicconv_clarity->setGeometry(QRect(305, 326, 16, 20));
    chk_batchpicconv_clarity->setObjectName("chk_batchpicconv_clarity");

    spb_batchpicconv_sharpen_alpha = new QDoubleSpinBox(tab_item_batch_convert);
    spb_batchpicconv_sharpen_alpha->setGeometry(QRect(181, 356, 62, 27));
    spb_batchpicconv_sharpen_alpha->setStyleSheet(STYLE_SPIN_BOX);
    // Range 1.0..2.0, so its value starts at 1.00 like the single page's box.
    spb_batchpicconv_sharpen_alpha->setMinimum(1.0);
    spb_batchpicconv_sharpen_alpha->setMaximum(2.0);
    spb_batchpicconv_sharpen_alpha->setSingleStep(0.1);
    spb_batchpicconv_sharpen_alpha->setObjectName("spb_batchpicconv_sharpen_alpha");

    spb_batchpicconv_sharpen_beta = new QDoubleSpinBox(tab_item_batch_convert);
    spb_batchpicconv_sharpen_beta->setGeometry(QRect(396, 356, 62, 27));
    spb_batchpicconv_sharpen_beta->setStyleSheet(STYLE_SPIN_BOX);
    // Range -1.0..0.0 with the start value 0 kept.
    spb_batchpicconv_sharpen_beta->setMinimum(-1.0);
    spb_batchpicconv_sharpen_beta->setMaximum(0.0);
    spb_batchpicconv_sharpen_beta->setSingleStep(0.1);
    spb_batchpicconv_sharpen_beta->setObjectName("spb_batchpicconv_sharpen_beta");

    lab_batchpicconv_tar_quality_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_tar_quality_remark->setGeometry(QRect(35, 388, 111, 21));
    lab_batchpicconv_tar_quality_remark->setFont(yaheiFont(9));
    lab_batchpicconv_tar_quality_remark->setStyleSheet(STYLE_TRANSPARENT);
    lab_batchpicconv_tar_quality_remark->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_tar_quality_remark->setObjectName("lab_batchpicconv_tar_quality_remark");

    lab_batchpicconv_sharpen_alpha_remark = new QLabel(tab_item_batch_convert);
    lab_batchpicconv_sharpen_alpha_remark->setGeometry(QRect(35, 361, 145, 16));
    lab_batchpicconv_sharpen_alpha_remark->setFont(yaheiFont(9));
    lab_batchpicconv_sharpen_alpha_remark->setAlignment(Qt::AlignCenter);
    lab_batchpicconv_sharpen_alpha_remark->setObjectName("lab_batchpicconv_sharpen_alpha_remark");

    // Bottom to top; the quality caption lies below everything else.
    lab_batchpicconv_tar_quality_remark->raise();
    // Each raise puts a widget on top, so the last call ends uppermost; both select buttons are
    // raised after their edits and so lie over them.
    lab_batchpicconv_step1_remark->raise();
    btn_batchpicconv_convert->raise();
    lab_batchpicconv_step2_remark->raise();
    cb_batchpicconv_srcformat->raise();
    edt_batchpicconv_srcpath->raise();
    lab_batchpicconv_step3_remark->raise();
    edt_batchpicconv_tarpath->raise();
    btn_batchpicconv_seltarpath->raise();
    btn_batchpicconv_selsrcpath->raise();
    lab_batchpicconv_step4_remark->raise();
    cb_batchpicconv_tarformat->raise();
    lab_batchpicconv_step5_remark->raise();
    spb_batchpicconv_tar_width->raise();
    rb_batchpicconv_tar_customsize->raise();
    spb_batchpicconv_tar_height->raise();
    rb_batchpicconv_tar_samesize->raise();
    lab_batchpicconv_tar_height->raise();
    lab_batchpicconv_tar_width->raise();
    sld_batchpicconv_tar_quality->raise();
    lab_batchpicconv_tar_quality->raise();
    lab_batchpicconv_tar_quality_high->raise();
    lab_batchpicconv_tar_quality_low->raise();
    lab_batchpicconv_step6_remark->raise();
    spb_batchpicconv_tar_sizeratio->raise();
    prb_batchpic_convert->raise();
    lab_batchpicconv_sharpen_beta_remark->raise();
    btn_batchpicconv_clarity_defval->raise();
    chk_batchpicconv_clarity->raise();
    spb_batchpicconv_sharpen_alpha->raise();
    spb_batchpicconv_sharpen_beta->raise();
    lab_batchpicconv_sharpen_alpha_remark->raise();
    // Page index 1.
    tab_convert->addTab(tab_item_batch_convert, QString());

    // ---- Settings page ----
    tab_item_config = new QWidget();
    tab_item_config->setObjectName("tab_item_config");

    btn_config_save = new QToolButton(tab_item_config);
    // The confirm button, drawn as a tool button with the light look rather than as a primary push
    // button.
    btn_config_save->setGeometry(QRect(250, 380, 91, 32));
    btn_config_save->setFont(yaheiFont(9));
    btn_config_save->setStyleSheet(STYLE_TOOL_BUTTON);
    btn_config_save->setObjectName("btn_config_save");

    lab_config_api = new QLabel(tab_item_config);
    lab_config_api->setGeometry(QRect(20, 20, 141, 31));
    lab_config_api->setFont(yaheiFamilyFont());
    // Right-aligned so its text ends next to the edit: the label spans x 20..161 and the edit
    // starts at 170.
    lab_config_api->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    lab_config_api->setObjectName("lab_config_api");

    edt_config_api_url = new QLineEdit(tab_item_config);
    edt_config_api_url->setGeometry(QRect(170, 20, 361, 32));
    // No font is set: the edit takes its 14px size from STYLE_LINE_EDIT and its family from its
    // parents.
    edt_config_api_url->setStyleSheet(STYLE_LINE_EDIT);
    edt_config_api_url->setObjectName("edt_config_api_url");

    // Page index 2.
    tab_convert->addTab(tab_item_config, QString());

    // ---- Customer-service page ----
    tab_item_clientservice = new QWidget();
    tab_item_clientservice->setObjectName("tab_item_clientservice");

    txt_clientservice_contact = new QTextEdit(tab_item_clientservice);
    txt_clientservice_contact->setGeometry(QRect(30, 20, 551, 121));
    // 10 pt, one step larger than the rest of the window.
    txt_clientservice_contact->setFont(yaheiFont(10));
    txt_clientservice_contact->setStyleSheet(STYLE_CONTACT_TEXT);
    // Read-only, so typing into it changes nothing; its content comes from setHtml in
    // retranslateUi.
    txt_clientservice_contact->setReadOnly(true);
    txt_clientservice_contact->setObjectName("txt_clientservice_contact");

    // Page index 3, the last one added.
    tab_convert->addTab(tab_item_clientservice, QString());

    // Done once every child exists; the window takes ownership of the central widget and with it
    // the whole tree.
    MainWindow->setCentralWidget(centralwidget);

    // Must come after every widget is created, since it sets a text on each of them.
    retranslateUi(MainWindow);

    // Index 3 is the customer-service page, so the window opens there rather than on a conversion
    // page.
    tab_convert->setCurrentIndex(3);

    // Last, so every child already exists and carries its object name when the slots are matched.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Sets texts only, never geometry, ranges or styles, so it leaves the state of each control as it
// is.
void Ui_MainWindow::retranslateUi(QMainWindow* MainWindow)
{
    // Each string is looked up under the context "MainWindow"; with no matching translation,
    // translate returns the source text unchanged.
    const auto tr = [](const char* text) { return QCoreApplication::translate("MainWindow", text); };

    MainWindow->setWindowTitle(tr("图片格式转换"));

    // Single-picture page.
    lab_onepicconv_step1_remark->setText(tr("第 1 步：选择本机源图片或者输入网络图片地址"));
    // Index 0 is the placeholder shown before a choice, with formats from 1; indices must stay
    // within the ten slots made in setupUi.
    cb_onepicconv_format->setItemText(0, tr("==请选择=="));
    cb_onepicconv_format->setItemText(1, tr("JPG"));
    cb_onepicconv_format->setItemText(2, tr("JPEG"));
    cb_onepicconv_format->setItemText(3, tr("PNG"));
    cb_onepicconv_format->setItemText(4, tr("BMP"));
    cb_onepicconv_format->setItemText(5, tr("WEBP"));
    cb_onepicconv_format->setItemText(6, tr("ICO"));
    cb_onepicconv_format->setItemText(7, tr("EPS"));
    cb_onepicconv_format->setItemText(8, tr("TGA"));
    cb_onepicconv_format->setItemText(9, tr("TIFF"));
    btn_onepicconv_selsrcpath->setText(tr("选择"));
    lab_onepicconv_step2_remark->setText(tr("第 2 步：要转换的目标格式为"));
    btn_onepicconv_seltarpath->setText(tr("选择"));
    lab_onepicconv_step3_remark->setText(tr("第 3 步：选择转换后图片存储地址"));
    // The button carries the last step's number: 6 here, and 7 on the batch page, which has the
    // extra source-format step.
    btn_onepicconv_convert->setText(tr("第 6 步：开始转换"));
    lab_onepicconv_step4_remark->setText(tr("第 4 步：转换后图片大小"));
    rb_onepicconv_tar_samesize->setText(tr("保持不变"));
    rb_onepicconv_tar_customsize->setText(tr("自定义"));
    lab_onepicconv_tar_width->setText(tr("宽度"));
    lab_onepicconv_tar_height->setText(tr("高度"));
    lab_onepicconv_step5_remark->setText(tr("第 5 步：图片高清放大修复"));
    // Matches the slider's starting value of 100.
    lab_onepicconv_tar_quality->setText(tr("100"));
    lab_onepicconv_tar_quality_low->setText(tr("低"));
    lab_onepicconv_tar_quality_high->setText(tr("高"));
    // The three indices match the three slots made for this box in setupUi.
    spb_onepicconv_tar_sizeratio->setItemText(0, tr("宽度比例为准"));
    spb_onepicconv_tar_sizeratio->setItemText(1, tr("高度比例为准"));
    spb_onepicconv_tar_sizeratio->setItemText(2, tr("指定尺寸为准"));
    lab_onepicconv_sharpen_beta_remark->setText(tr("模糊图像权重"));
    // Kept empty so the check box shows only its box.
    chk_onepicconv_clarity->setText(QString());
    lab_onepicconv_tar_quality_remark->setText(tr("图片质量"));
    btn_onepicconv_clarity_defval->setText(tr("默认值"));
    lab_onepicconv_sharpen_alpha_remark->setText(tr("原始图像权重"));
    // indexOf finds the page where it sits now, so the tab texts stay with their pages even if the
    // add order changes.
    tab_convert->setTabText(tab_convert->indexOf(tab_item_single_convert), tr("单张图片转换"));

    // Batch page.
    lab_batchpicconv_step1_remark->setText(tr("第 1 步：选择待转换的图片目录"));
    btn_batchpicconv_convert->setText(tr("第 7 步：开始转换"));
    lab_batchpicconv_step2_remark->setText(tr("第 2 步：源图片格式为"));
    // Same ten texts, at the same indices, as the single page's format list.
    cb_batchpicconv_srcformat->setItemText(0, tr("==请选择=="));
    cb_batchpicconv_srcformat->setItemText(1, tr("JPG"));
    cb_batchpicconv_srcformat->setItemText(2, tr("JPEG"));
    cb_batchpicconv_srcformat->setItemText(3, tr("PNG"));
    cb_batchpicconv_srcformat->setItemText(4, tr("BMP"));
    cb_batchpicconv_srcformat->setItemText(5, tr("WEBP"));
    cb_batchpicconv_srcformat->setItemText(6, tr("ICO"));
    cb_batchpicconv_srcformat->setItemText(7, tr("EPS"));
    cb_batchpicconv_srcformat->setItemText(8, tr("TGA"));
    cb_batchpicconv_srcformat->setItemText(9, tr("TIFF"));
    lab_batchpicconv_step3_remark->setText(tr("第 3 步：选择图片转换后存储目录"));
    btn_batchpicconv_seltarpath->setText(tr("选择"));
    btn_batchpicconv_selsrcpath->setText(tr("选择"));
    lab_batchpicconv_step4_remark->setText(tr("第 4 步：要转换的目标格式为"));
    // Eleven texts for indices 0..10, matching the eleven slots made in setupUi.
    cb_batchpicconv_tarformat->setItemText(0, tr("==请选择=="));
    cb_batchpicconv_tarformat->setItemText(1, tr("JPG"));
    cb_batchpicconv_tarformat->setItemText(2, tr("JPEG"));
    cb_batchpicconv_tarformat->setItemText(3, tr("PNG"));
    cb_batchpicconv_tarformat->setItemText(4, tr("BMP"));
    cb_batchpicconv_tarformat->setItemText(5, tr("WEBP"));
    cb_batchpicconv_tarformat->setItemText(6, tr("ICO"));
    cb_batchpicconv_tarformat->setItemText(7, tr("EPS"));
    cb_batchpicconv_tarformat->setItemText(8, tr("ODD"));
    cb_batchpicconv_tarformat->setItemText(9, tr("TGA"));
    cb_batchpicconv_tarformat->setItemText(10, tr("TIFF"));
    lab_batchpicconv_step5_remark->setText(tr("第 5 步：转换后图片大小"));
    rb_batchpicconv_tar_customsize->setText(tr("自定义"));
    rb_batchpicconv_tar_samesize->setText(tr("保持不变"));
    lab_batchpicconv_tar_height->setText(tr("高度"));
    lab_batchpicconv_tar_width->setText(tr("宽度"));
    // Matches the batch slider's starting value of 100.
    lab_batchpicconv_tar_quality->setText(tr("100"));
    lab_batchpicconv_tar_quality_high->setText(tr("高"));
    lab_batchpicconv_tar_quality_low->setText(tr("低"));
    lab_batchpicconv_step6_remark->setText(tr("第 6 步：图片高清放大修复"));
    spb_batchpicconv_tar_sizeratio->setItemText(0, tr("宽度比例为准"));
    spb_batchpicconv_tar_sizeratio->setItemText(1, tr("高度比例为准"));
    spb_batchpicconv_tar_sizeratio->setItemText(2, tr("指定尺寸为准"));
    lab_batchpicconv_sharpen_beta_remark->setText(tr("模糊图像权重"));
    btn_batchpicconv_clarity_defval->setText(tr("默认值"));
    // Kept empty, as on the single page.
    chk_batchpicconv_clarity->setText(QString());
    lab_batchpicconv_tar_quality_remark->setText(tr("图片质量"));
    lab_batchpicconv_sharpen_alpha_remark->setText(tr("原始图像权重"));
    tab_convert->setTabText(tab_convert->indexOf(tab_item_batch_convert), tr("批量图片转换"));

    // Settings page.
    btn_config_save->setText(tr("确定"));
    lab_config_api->setText(tr("接口地址："));
    // indexOf again ties the text to the page rather than to a fixed index.
    tab_convert->setTabText(tab_convert->indexOf(tab_item_config), tr("设置"));

    // Customer-service page.
    txt_clientservice_contact->setHtml(tr(CONTACT_HTML));
    // Page 3's tab text, set last, like the other pages' tab texts at the end of each section.
    tab_convert->setTabText(tab_convert->indexOf(tab_item_clientservice), tr("客服"));
}
