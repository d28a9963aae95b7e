/*
 * Validates the batch tab's inputs into a conversion record and runs a batch conversion on a
 * worker thread, while a ticker thread drives the progress bar. checkBatchPicConvConvert starts
 * from newConvertParams(true) and stops at the first invalid field with an error box. It returns
 * the record with a false flag in that case. btnBatchpicConvConvertClicked creates the ticker
 * first so it can be handed to the worker. batchPicConvertFinish stops the ticker, restores the
 * button and reports how many files succeeded. Both threads share the window's cancel flag and are
 * kept by adoptThread until they end.
 */
#include "app/batch_scan.h"
#include "app/mainform.h"

// Checks run in this order: source directory, source format, target directory, distinct
// directories, target format, width, height. The paths are stored before any check, so even a
// refused record carries them.
std::pair<bool, tlibrary::ConvertParams> MainForm::checkBatchPicConvConvert() {
    tlibrary::ConvertParams record = newConvertParams(true);
    const QString srcPath = edt_batchpicconv_srcpath->text();
    const QString tarPath = edt_batchpicconv_tarpath->text();
    record.set("srcpath", srcPath.toStdString());
    record.set("tarpath", tarPath.toStdString());

    if (srcPath.isEmpty()) {
        showErrorBox(tr("choose_will_convert_directory"));
        return {false, record};
    }
    // Index 0 is the "choose" placeholder that translateUi puts first, and <= 0 also refuses -1
    // when the list is empty.
    if (cb_batchpicconv_srcformat->currentIndex() <= 0) {
        showErrorBox(tr("choose_source_format"));
        cb_batchpicconv_srcformat->setFocus();
        return {false, record};
    }
    record.set("srcformat", cb_batchpicconv_srcformat->currentText().toStdString());
    if (tarPath.isEmpty()) {
        showErrorBox(tr("choose_converted_save_directory"));
        return {false, record};
    }
    // Writing the results into the directory that is being read is refused.
    if (sameDirectory(tarPath.toStdString(), srcPath.toStdString())) {
        showErrorBox(tr("picture_source_target_directory_same"));
        edt_batchpicconv_tarpath->setFocus();
        return {false, record};
    }
    if (cb_batchpicconv_tarformat->currentIndex() <= 0) {
        showErrorBox(tr("choose_target_format"));
        cb_batchpicconv_tarformat->setFocus();
        return {false, record};
    }
    record.set("tarformat", cb_batchpicconv_tarformat->currentText().toStdString());

    const bool customSize = rb_batchpicconv_tar_customsize->isChecked();
    // The rule is the size-ratio index in the order translateUi fills it: 0 width ratio, 1 height
    // ratio, 2 set size. So width is required for 0 and 2, and height for 1 and 2; for example,
    // rule 1 with width 0 and height 300 passes.
    const int rule = spb_batchpicconv_tar_sizeratio->currentIndex();
    if (customSize && (rule == 0 || rule == 2) && spb_batchpicconv_tar_width->value() <= 0) {
        showErrorBox(tr("picture_width_invalid"));
        spb_batchpicconv_tar_width->setFocus();
        return {false, record};
    }
    if (customSize && (rule == 1 || rule == 2) && spb_batchpicconv_tar_height->value() <= 0) {
        showErrorBox(tr("picture_height_invalid"));
        spb_batchpicconv_tar_height->setFocus();
        return {false, record};
    }

    // With same size chosen, isresize stays false and the size keys keep the zero defaults from
    // newConvertParams.
    if (customSize) {
        record.set("isresize", true);
        record.set("size_w", std::int64_t{spb_batchpicconv_tar_width->value()});
        record.set("size_h", std::int64_t{spb_batchpicconv_tar_height->value()});
        record.set("size_ratio", std::int64_t{rule});
    }
    // Clarity switches on all three flags together and replaces the zero sharpen defaults with the
    // spin boxes' values.
    if (chk_batchpicconv_clarity->isChecked()) {
        record.set("isdeblur", true);
        record.set("ishd", true);
        record.set("issharpen", true);
        record.set("sharpen_alpha", spb_batchpicconv_sharpen_alpha->value());
        record.set("sharpen_beta", spb_batchpicconv_sharpen_beta->value());
    }
    // Quality is stored whatever the size and clarity options are.
    record.set("quality", std::int64_t{sld_batchpicconv_tar_quality->value()});
    return {true, record};
}

void MainForm::btnBatchpicConvConvertClicked() {
    // On failure the error box has already been shown, and no thread starts.
    auto [ok, record] = checkBatchPicConvConvert();
    if (!ok) return;

    // 0 lies outside the bar's range, so the bar keeps its last value until the first tick.
    prb_batchpic_convert->setValue(0);
    prb_batchpic_convert->show();
    // The button stays disabled until batchPicConvertFinish, so pbbThread and bpcThread are not
    // replaced while this batch runs.
    btn_batchpicconv_convert->setEnabled(false);
    btn_batchpicconv_convert->setText(tr("converting"));

    // The ticker's progress_signal sets the bar's value and its time_signal sets the bar's format
    // text.
    pbbThread = new tlibrary::ProgressThread(tr("second"));
    adoptThread(pbbThread);
    connect(pbbThread, &tlibrary::ProgressThread::progress_signal, prb_batchpic_convert, &QProgressBar::setValue);
    connect(pbbThread, &tlibrary::ProgressThread::time_signal, prb_batchpic_convert, &QProgressBar::setFormat);
    pbbThread->start();

    // The record is moved into the worker, and the ticker is handed to it as well.
    bpcThread = new BatchPicConvertThread(api_url_imagehd, std::move(record), pbbThread);
    bpcThread->setCancelFlag(cancelFlag);
    adoptThread(bpcThread);
    connect(bpcThread, &BatchPicConvertThread::finished_signal, this, &MainForm::batchPicConvertFinish);
    bpcThread->start();
}

void MainForm::batchPicConvertFinish(bool _ok, int _code, int _succeedCount, const QString& /*_err*/) {
    // Once closing is set, results are dropped, so no box appears over a window that is going
    // away.
    if (closing) return;
    // pbbThread is a QPointer and is null once the ticker has deleted itself, hence the check.
    if (pbbThread) pbbThread->stop();
    prb_batchpic_convert->hide();
    btn_batchpicconv_convert->setText(tr("step7_convert_start"));
    btn_batchpicconv_convert->setEnabled(true);
    if (_ok) {
        // For example, 12 successes show "12" directly followed by the translated text.
        showMessageBox(QString::number(_succeedCount) + tr("numeric_file_succeed"));
        return;
    }
    // 403 drops the held token, so the next single conversion with clarity fetches a new one.
    if (_code == 403) token.reset();
    // 407 shows its own text without a count. Any other code, for example 500 after 3 files, gives
    // "3 <succeed text>. <text of 500>".
    const QString text = _code == 407 ? tr("api_return_code_407")
                                      : QString::number(_succeedCount) + QLatin1Char(' ') +
                                            tr("numeric_file_succeed") + QStringLiteral(". ") +
                                            apiReturnCodeText(_code);
    showErrorBox(text);
}
