/*
 * Validates the single-picture tab into a conversion record and runs one conversion. When clarity
 * is on and no token is held, it first fetches one through runTokenThread. A failed fetch ends in
 * onepicConvertStop before any ticker or worker starts. Otherwise a ticker drives the progress
 * bar, and the worker's finished_signal reaches onepicConvertFinish, which restores the button and
 * reports the result. Both threads share the window's cancel flag.
 */
#include <QFileInfo>

#include "app/mainform.h"
#include "app/web_address.h"
#include "imaging/file_name.h"

std::pair<bool, tlibrary::ConvertParams> MainForm::checkOnePicConvConvert() {
    tlibrary::ConvertParams record = newConvertParams(false);

    // The text is trimmed, so blanks around a typed path or address are ignored.
    const QString srcPic = edt_onepicconv_srcpic->text().trimmed();
    if (srcPic.isEmpty()) {
        showErrorBox(tr("select_local_net_picture"));
        edt_onepicconv_srcpic->setFocus();
        return {false, record};
    }

    if (cb_onepicconv_format->currentIndex() <= 0) {
        showErrorBox(tr("choose_convert_format"));
        cb_onepicconv_format->setFocus();
        return {false, record};
    }
    record.set("tarformat", cb_onepicconv_format->currentText().toStdString());

    // A web address is accepted without a format check. A local file passes only if its
    // upper-cased extension, for example "JPG" from "photo.jpg", is in srcPicFormats. Any other
    // text, such as a missing file or a directory, is refused.
    if (isWebAddress(srcPic)) {
        record.set("isremote", true);
    } else if (QFileInfo(srcPic).isFile()) {
        const QString extension =
            QString::fromStdString(imaging::fileExtension(srcPic.toStdString())).toUpper();
        if (!srcPicFormats.contains(extension)) {
            showErrorBox(tr("source_picture_not_support") + srcPicFormats.join(QString()));
            return {false, record};
        }
    } else {
        showErrorBox(tr("convert_picture_invalid"));
        return {false, record};
    }
    // srcformat keeps the extension as fileExtension gives it, not upper-cased. For a web address
    // it is taken from the address text.
    record.set("srcformat", imaging::fileExtension(srcPic.toStdString()));
    record.set("srcpic", srcPic.toStdString());

    const QString tarPic = edt_onepicconv_tarpic->text().trimmed();
    // Only emptiness is checked here.
    if (tarPic.isEmpty()) {
        showErrorBox(tr("choose_converted_save_directory"));
        return {false, record};
    }
    record.set("tarpic", tarPic.toStdString());

    if (rb_onepicconv_tar_customsize->isChecked()) {
        // Same rule indexes as the batch tab: rule 0 needs only a width, rule 1 only a height, and
        // rule 2 both.
        const int rule = spb_onepicconv_tar_sizeratio->currentIndex();
        if ((rule == 0 || rule == 2) && spb_onepicconv_tar_width->value() <= 0) {
            showErrorBox(tr("picture_width_invalid"));
            spb_onepicconv_tar_width->setFocus();
            return {false, record};
        }
        if ((rule == 1 || rule == 2) && spb_onepicconv_tar_height->value() <= 0) {
            showErrorBox(tr("picture_height_invalid"));
            spb_onepicconv_tar_height->setFocus();
            return {false, record};
        }
        record.set("isresize", true);
        record.set("size_w", std::int64_t{spb_onepicconv_tar_width->value()});
        record.set("size_h", std::int64_t{spb_onepicconv_tar_height->value()});
        record.set("size_ratio", std::int64_t{rule});
    }

    // Quality is stored whatever the size and clarity options are.
    record.set("quality", std::int64_t{sld_onepicconv_tar_quality->value()});

    if (chk_onepicconv_clarity->isChecked()) {
        record.set("isdeblur", true);
        record.set("ishd", true);
        record.set("issharpen", true);
        record.set("sharpen_alpha", spb_onepicconv_sharpen_alpha->value());
        record.set("sharpen_beta", spb_onepicconv_sharpen_beta->value());
    }
    return {true, record};
}

void MainForm::btnOnepicConvConvertClicked() {
    auto [ok, record] = checkOnePicConvConvert();
    if (!ok) return;

    prb_onepic_convert->show();
    btn_onepicconv_convert->setEnabled(false);
    btn_onepicconv_convert->setText(tr("converting"));

    // A token is needed only with clarity. A held token is reused until a 403 makes
    // onepicConvertFinish drop it.
    if (chk_onepicconv_clarity->isChecked() && !token) {
        // The result is shared with the token thread, which fills it in; it is read here once
        // runTokenThread has returned.
        const auto result = std::make_shared<TokenResult>(newTokenResult());
        getTokenThread = std::make_unique<GetTokenThread>(api_url_gettoken, machineCode, result);
        getTokenThread->setCancelFlag(cancelFlag);
        runTokenThread();
        // If the window was closed during the fetch, the controls are left alone and no thread is
        // started.
        if (closing) return;
        if (!result->isNull("token")) {
            token = QString::fromStdString(result->getString("token"));
            // The fetched token is kept for later conversions and also written into this record,
            // which was built before the token existed.
            record.set("token", token->toStdString());
        } else {
            // A null err becomes nullopt, and onepicConvertStop then restores the button without
            // showing a box.
            const std::optional<QString> err = result->isNull("err")
                                                   ? std::nullopt
                                                   : std::optional<QString>(
                                                         QString::fromStdString(result->getString("err")));
            onepicConvertStop(static_cast<int>(result->getInt("status")), err);
            return;
        }
    }

    // The ticker starts before the worker, and its signals set the bar's value and format text.
    pboThread = new tlibrary::ProgressThread(tr("second"));
    adoptThread(pboThread);
    connect(pboThread, &tlibrary::ProgressThread::progress_signal, prb_onepic_convert, &QProgressBar::setValue);
    connect(pboThread, &tlibrary::ProgressThread::time_signal, prb_onepic_convert, &QProgressBar::setFormat);
    pboThread->start();

    opcThread = new OnePicConvertThread(api_url_imagehd, record);
    opcThread->setCancelFlag(cancelFlag);
    adoptThread(opcThread);
    connect(opcThread, &OnePicConvertThread::finished_signal, this, &MainForm::onepicConvertFinish);
    opcThread->start();
}

void MainForm::onepicConvertFinish(bool _ok, int _code, const QString& /*_err*/) {
    // After the window starts closing, the result is dropped.
    if (closing) return;
    // pboThread is a QPointer and is null once the ticker has deleted itself.
    if (pboThread) pboThread->stop();
    prb_onepic_convert->hide();
    btn_onepicconv_convert->setText(tr("step6_convert_start"));
    btn_onepicconv_convert->setEnabled(true);
    if (_ok) {
        showMessageBox(tr("convert_finish"));
        return;
    }
    // 403 drops the held token, so the next clarity conversion fetches a new one.
    if (_code == 403) token.reset();
    showErrorBox(apiReturnCodeText(_code));
}

void MainForm::onepicConvertStop(int _code, const std::optional<QString>& _err) {
    // Used before any ticker or worker started, so it only restores the controls.
    prb_onepic_convert->hide();
    btn_onepicconv_convert->setText(tr("step6_convert_start"));
    btn_onepicconv_convert->setEnabled(true);
    // The shown text comes from the status code; _err only decides whether a box appears at all.
    if (_err && !_err->isEmpty()) showErrorBox(apiReturnCodeText(_code));
}
