/*
 * Loads a translation file and rewrites every visible text of the window from translation keys.
 * loadLanguage replaces the translator, installs it, and only then calls translateUi, because tr
 * looks its keys up in the installed translators. translateUi also clears and refills the format
 * and size-rule combo boxes, so each returns to its first item and any earlier choice is lost. The
 * item order it sets, a placeholder and then the formats, and width ratio, height ratio, set size,
 * is what the check methods and showSizeControlsOfRule test by index.
 */
#include <QApplication>

#include "app/mainform.h"

void MainForm::loadLanguage(const QString& lang) {
    // Assigning the new translator destroys the previous one, which uninstalls it, so only one
    // translator of this window is active at a time.
    trans = std::make_unique<QTranslator>();
    // langPath is joined without a separator, so it must end with one; for example, "lang/" and
    // "en_us" give "lang/en_us.qm".
    langFile = langPath + lang + QStringLiteral(".qm");
    // A missing or broken file is no failure: the keys then show as they are.
    // Exactly this file: without the empty suffix and delimiters, QTranslator
    // would fall back to a shorter name ("en_us.qm" would load "en.qm").
    (void)trans->load(langFile, QString(), QStringLiteral(""), QStringLiteral(""));
    // The translator is installed on the application, so tr calls anywhere in the process use it,
    // not only in this window.
    QApplication::installTranslator(trans.get());
    translateUi();
}

void MainForm::translateUi() {
    // The title is a fixed literal and stays the same in every language.
    setWindowTitle(QStringLiteral("image conversion"));

    // Indexes 0 to 3 are the tabs in order: single, batch, configuration, client service.
    tab_convert->setTabText(0, tr("tab_item_single_convert"));
    tab_convert->setTabText(1, tr("tab_item_batch_convert"));
    tab_convert->setTabText(2, tr("tab_item_config"));
    tab_convert->setTabText(3, tr("tab_item_clientservice"));

    // After clear and refill, the current index is 0, the placeholder that checkOnePicConvConvert
    // and btnOnepicConvSelTarPathClicked refuse.
    cb_onepicconv_format->clear();
    cb_onepicconv_format->addItem(tr("cb_onepicconv_format_choose"));
    cb_onepicconv_format->addItems(tarPicFormats);

    // The batch source list uses srcPicFormats, while both target lists use tarPicFormats.
    cb_batchpicconv_srcformat->clear();
    cb_batchpicconv_srcformat->addItem(tr("cb_batchpicconv_srcformat_choose"));
    cb_batchpicconv_srcformat->addItems(srcPicFormats);

    cb_batchpicconv_tarformat->clear();
    cb_batchpicconv_tarformat->addItem(tr("cb_batchpicconv_tarformat_choose"));
    cb_batchpicconv_tarformat->addItems(tarPicFormats);

    lab_onepicconv_step1_remark->setText(tr("lab_onepicconv_step1_remark"));
    btn_onepicconv_selsrcpath->setText(tr("btn_onepicconv_selsrcpath"));
    lab_onepicconv_step2_remark->setText(tr("lab_onepicconv_step2_remark"));
    lab_onepicconv_step3_remark->setText(tr("lab_onepicconv_step3_remark"));
    btn_onepicconv_seltarpath->setText(tr("btn_onepicconv_seltarpath"));
    lab_onepicconv_step4_remark->setText(tr("lab_onepicconv_step4_remark"));
    rb_onepicconv_tar_samesize->setText(tr("rb_onepicconv_tar_samesize"));
    rb_onepicconv_tar_customsize->setText(tr("rb_onepicconv_tar_customsize"));

    // This order fixes the rule indexes: 0 width ratio, 1 height ratio, 2 set size.
    spb_onepicconv_tar_sizeratio->clear();
    spb_onepicconv_tar_sizeratio->addItem(tr("tar_customsize_width_ratio"));
    spb_onepicconv_tar_sizeratio->addItem(tr("tar_customsize_height_ratio"));
    spb_onepicconv_tar_sizeratio->addItem(tr("tar_customsize_set_size"));

    lab_onepicconv_tar_width->setText(tr("lab_onepicconv_tar_width"));
    lab_onepicconv_tar_height->setText(tr("lab_onepicconv_tar_height"));
    lab_onepicconv_step5_remark->setText(tr("lab_onepicconv_step5_remark"));
    btn_onepicconv_clarity_defval->setText(tr("btn_onepicconv_clarity_defval"));
    lab_onepicconv_sharpen_alpha_remark->setText(tr("lab_onepicconv_sharpen_alpha_remark"));
    lab_onepicconv_sharpen_beta_remark->setText(tr("lab_onepicconv_sharpen_beta_remark"));
    lab_onepicconv_tar_quality_remark->setText(tr("lab_onepicconv_tar_quality_remark"));
    lab_onepicconv_tar_quality_low->setText(tr("lab_onepicconv_tar_quality_low"));
    lab_onepicconv_tar_quality_high->setText(tr("lab_onepicconv_tar_quality_high"));
    btn_onepicconv_convert->setText(tr("btn_onepicconv_convert"));
    lab_batchpicconv_step1_remark->setText(tr("lab_batchpicconv_step1_remark"));
    btn_batchpicconv_selsrcpath->setText(tr("btn_batchpicconv_selsrcpath"));
    lab_batchpicconv_step2_remark->setText(tr("lab_batchpicconv_step2_remark"));
    lab_batchpicconv_step3_remark->setText(tr("lab_batchpicconv_step3_remark"));
    btn_batchpicconv_seltarpath->setText(tr("btn_batchpicconv_seltarpath"));
    lab_batchpicconv_step4_remark->setText(tr("lab_batchpicconv_step4_remark"));
    lab_batchpicconv_step5_remark->setText(tr("lab_batchpicconv_step5_remark"));
    rb_batchpicconv_tar_samesize->setText(tr("rb_batchpicconv_tar_samesize"));
    rb_batchpicconv_tar_customsize->setText(tr("rb_batchpicconv_tar_customsize"));

    // The batch tab uses the same order, so both tabs share one rule numbering.
    spb_batchpicconv_tar_sizeratio->clear();
    spb_batchpicconv_tar_sizeratio->addItem(tr("tar_customsize_width_ratio"));
    spb_batchpicconv_tar_sizeratio->addItem(tr("tar_customsize_height_ratio"));
    spb_batchpicconv_tar_sizeratio->addItem(tr("tar_customsize_set_size"));

    lab_batchpicconv_tar_width->setText(tr("lab_batchpicconv_tar_width"));
    lab_batchpicconv_tar_height->setText(tr("lab_batchpicconv_tar_height"));
    lab_batchpicconv_step6_remark->setText(tr("lab_batchpicconv_step6_remark"));
    btn_batchpicconv_clarity_defval->setText(tr("btn_batchpicconv_clarity_defval"));
    lab_batchpicconv_sharpen_alpha_remark->setText(tr("lab_batchpicconv_sharpen_alpha_remark"));
    lab_batchpicconv_sharpen_beta_remark->setText(tr("lab_batchpicconv_sharpen_beta_remark"));
    lab_batchpicconv_tar_quality_remark->setText(tr("lab_batchpicconv_tar_quality_remark"));
    lab_batchpicconv_tar_quality_low->setText(tr("lab_batchpicconv_tar_quality_low"));
    lab_batchpicconv_tar_quality_high->setText(tr("lab_batchpicconv_tar_quality_high"));
    btn_batchpicconv_convert->setText(tr("btn_batchpicconv_convert"));
    lab_config_api->setText(tr("lab_config_api"));
    btn_config_save->setText(tr("btn_config_save"));
    // setText detects markup, so an HTML translation shows as rich text.
    txt_clientservice_contact->setText(tr("txt_clientservice_contact"));
}
