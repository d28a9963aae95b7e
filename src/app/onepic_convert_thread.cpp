/*
 * run() builds an engine for the stored address, hands it the cancel flag and converts the stored
 * params. It then emits the outcome once, with an absent error sent as empty text.
 */
#include "app/onepic_convert_thread.h"

#include "tlibrary/imageconvert.h"

OnePicConvertThread::OnePicConvertThread(const QString& _api_url_imagehd, tlibrary::ConvertParams _params)
    : QThread(nullptr), api_url_imagehd(_api_url_imagehd), params(std::move(_params)) {}

void OnePicConvertThread::run() {
    tlibrary::ImageConvert engine(api_url_imagehd.toStdString());
    engine.setCancelFlag(cancel);
    const tlibrary::ConvertOutcome outcome = engine.convert(params);
    emit finished_signal(outcome.ok, outcome.code, QString::fromStdString(outcome.err.value_or(std::string())));
}
