/*
 * Declares the holder of every widget pointer for a main window made of one tab widget and four
 * pages: single-picture conversion, batch conversion, settings and customer service. Each pointer
 * starts as nullptr and stays so until setupUi assigns it, and retranslateUi then supplies the
 * texts, so code that touches a member before setupUi runs dereferences null. The class holds no
 * signals, slots or state beyond these pointers.
 */
#ifndef MAIN_FORM_UI_MAINWINDOW_H
#define MAIN_FORM_UI_MAINWINDOW_H

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

// The main window's widget tree. Every member is a non-owning pointer: the
// Qt parent-child tree owns the widgets. Members are declared in creation order.
class Ui_MainWindow {
public:
    QWidget* centralwidget = nullptr;
    // The only QTabWidget member; the four tab_item_ widgets declared under the page comments are
    // the page widgets.
    QTabWidget* tab_convert = nullptr;

    // Single-picture page.
    QWidget* tab_item_single_convert = nullptr;
    QLabel* lab_onepicconv_step1_remark = nullptr;
    QComboBox* cb_onepicconv_format = nullptr;
    QLineEdit* edt_onepicconv_srcpic = nullptr;
    QToolButton* btn_onepicconv_selsrcpath = nullptr;
    QLabel* lab_onepicconv_step2_remark = nullptr;
    QToolButton* btn_onepicconv_seltarpath = nullptr;
    QLineEdit* edt_onepicconv_tarpic = nullptr;
    QLabel* lab_onepicconv_step3_remark = nullptr;
    QPushButton* btn_onepicconv_convert = nullptr;
    QLabel* lab_onepicconv_step4_remark = nullptr;
    QRadioButton* rb_onepicconv_tar_samesize = nullptr;
    QRadioButton* rb_onepicconv_tar_customsize = nullptr;
    QLabel* lab_onepicconv_tar_width = nullptr;
    // A QSpinBox clamps its int value to its minimum and maximum, so a width read here cannot
    // leave the range set on the box.
    QSpinBox* spb_onepicconv_tar_width = nullptr;
    QSpinBox* spb_onepicconv_tar_height = nullptr;
    QLabel* lab_onepicconv_tar_height = nullptr;
    QLabel* lab_onepicconv_step5_remark = nullptr;
    QLabel* lab_onepicconv_tar_quality = nullptr;
    // A QSlider reports an int, so any quality taken from it is a whole number inside the slider's
    // range.
    QSlider* sld_onepicconv_tar_quality = nullptr;
    QLabel* lab_onepicconv_tar_quality_low = nullptr;
    QLabel* lab_onepicconv_tar_quality_high = nullptr;
    // Typed QComboBox despite the spb prefix the spin boxes use, so callers read it with
    // currentIndex or currentText, not value.
    QComboBox* spb_onepicconv_tar_sizeratio = nullptr;
    // QProgressBar ignores setValue calls outside its minimum-maximum range, so progress must be
    // scaled to that range before it is set.
    QProgressBar* prb_onepic_convert = nullptr;
    // A double, unlike the int width and height spin boxes, so fractional values pass through
    // unchanged.
    QDoubleSpinBox* spb_onepicconv_sharpen_alpha = nullptr;
    QLabel* lab_onepicconv_sharpen_beta_remark = nullptr;
    QDoubleSpinBox* spb_onepicconv_sharpen_beta = nullptr;
    QCheckBox* chk_onepicconv_clarity = nullptr;
    QLabel* lab_onepicconv_tar_quality_remark = nullptr;
    QPushButton* btn_onepicconv_clarity_defval = nullptr;
    QLabel* lab_onepicconv_sharpen_alpha_remark = nullptr;

    // Batch page.
    QWidget* tab_item_batch_convert = nullptr;
    QLabel* lab_batchpicconv_step1_remark = nullptr;
    QPushButton* btn_batchpicconv_convert = nullptr;
    QLabel* lab_batchpicconv_step2_remark = nullptr;
    QComboBox* cb_batchpicconv_srcformat = nullptr;
    QLineEdit* edt_batchpicconv_srcpath = nullptr;
    QLabel* lab_batchpicconv_step3_remark = nullptr;
    QLineEdit* edt_batchpicconv_tarpath = nullptr;
    QToolButton* btn_batchpicconv_seltarpath = nullptr;
    QToolButton* btn_batchpicconv_selsrcpath = nullptr;
    QLabel* lab_batchpicconv_step4_remark = nullptr;
    QComboBox* cb_batchpicconv_tarformat = nullptr;
    QLabel* lab_batchpicconv_step5_remark = nullptr;
    QSpinBox* spb_batchpicconv_tar_width = nullptr;
    QRadioButton* rb_batchpicconv_tar_customsize = nullptr;
    QSpinBox* spb_batchpicconv_tar_height = nullptr;
    QRadioButton* rb_batchpicconv_tar_samesize = nullptr;
    QLabel* lab_batchpicconv_tar_height = nullptr;
    QLabel* lab_batchpicconv_tar_width = nullptr;
    QSlider* sld_batchpicconv_tar_quality = nullptr;
    QLabel* lab_batchpicconv_tar_quality = nullptr;
    QLabel* lab_batchpicconv_tar_quality_high = nullptr;
    QLabel* lab_batchpicconv_tar_quality_low = nullptr;
    QLabel* lab_batchpicconv_step6_remark = nullptr;
    // Also a QComboBox under the spb prefix, read the same way as the single-picture ratio box.
    QComboBox* spb_batchpicconv_tar_sizeratio = nullptr;
    // Same range rule as the single-picture bar: out-of-range values leave the bar unchanged.
    QProgressBar* prb_batchpic_convert = nullptr;
    QLabel* lab_batchpicconv_sharpen_beta_remark = nullptr;
    QPushButton* btn_batchpicconv_clarity_defval = nullptr;
    QCheckBox* chk_batchpicconv_clarity = nullptr;
    QDoubleSpinBox* spb_batchpicconv_sharpen_alpha = nullptr;
    QDoubleSpinBox* spb_batchpicconv_sharpen_beta = nullptr;
    QLabel* lab_batchpicconv_tar_quality_remark = nullptr;
    QLabel* lab_batchpicconv_sharpen_alpha_remark = nullptr;

    // Settings page.
    QWidget* tab_item_config = nullptr;
    QToolButton* btn_config_save = nullptr;
    QLabel* lab_config_api = nullptr;
    // Read through text(); the QLineEdit type itself does not check that the entry has any
    // particular form.
    QLineEdit* edt_config_api_url = nullptr;

    // Customer-service page.
    QWidget* tab_item_clientservice = nullptr;
    // A QTextEdit can hold rich text, so toPlainText and toHtml return different strings for the
    // same contents.
    QTextEdit* txt_clientservice_contact = nullptr;

    // Builds the whole tree on the window; call once, before the window is shown.
    void setupUi(QMainWindow* MainWindow);
    // Gives the widgets their initial texts in the context "MainWindow".
    void retranslateUi(QMainWindow* MainWindow);
};

#endif  // MAIN_FORM_UI_MAINWINDOW_H
