#include "app/batch_pic_convert_thread.h"

#include <exception>
#include <string>
#include <vector>

#include "app/batch_scan.h"
#include "imaging/text_case.h"
#include "tlibrary/imageconvert.h"
#include "tlibrary/outcome.h"
#include "tlibrary/threads.h"

BatchPicConvertThread::BatchPicConvertThread(const QString& _api_url_imagehd, tlibrary::ConvertParams _params,
                                             tlibrary::ProgressThread* _pbbThread)
    : QThread(nullptr), api_url_imagehd(_api_url_imagehd), params(std::move(_params)), pbbThread(_pbbThread) {}

void BatchPicConvertThread::run() {
    int succeedCount = 0;
    tlibrary::ConvertOutcome last{true, 0, std::nullopt};
    try {
        const std::string srcDir = params.getString("srcpath");
        const std::string tarDir = params.getString("tarpath");
        const std::string srcExt = imaging::asciiLower(params.getString("srcformat"));
        const std::string tarExt = imaging::asciiLower(params.getString("tarformat"));
        params.erase("srcpath");
        params.erase("tarpath");

        // Every directory exists before the first file is written, so nothing
        // this batch writes inside the source tree is taken by it.
        const std::vector<BPicAttr> items = scanBatchPictures(srcDir, tarDir, srcExt, tarExt);
        // With the target above or below the source, or the source directory
        // itself under another path (a bind mount, a FUSE mirror, another
        // letter case), a target can land on a file the batch reads (source
        // W/in, target W: in/in/a.jpg goes to in/a.jpg); that original must
        // not be lost.
        BatchSources sources(items);
        tlibrary::ImageConvert engine(api_url_imagehd.toStdString());
        engine.setCancelFlag(cancel);
        for (const BPicAttr& item : items) {
            if (cancelled()) {
                last = {false, tlibrary::CODE_UNEXPECTED, std::string("batch cancelled")};
                break;
            }
            // A copy per file: the engine writes the detected format into it.
            tlibrary::ConvertParams fileParams = params;
            fileParams.set("srcpic", item.srcPic);
            fileParams.set("tarpic", item.tarPic);
            if (pbbThread) pbbThread->setHint(QString::fromStdString(item.picName));
            const BatchSources::Verdict verdict = sources.check(item.tarPic);
            if (verdict == BatchSources::Verdict::Source) {
                last = {false, tlibrary::CODE_UNEXPECTED,
                        "not written: '" + item.tarPic + "' is a source file of this batch"};
                break;
            }
            if (verdict == BatchSources::Verdict::CannotTell) {
                last = {false, tlibrary::CODE_UNEXPECTED,
                        "not written: cannot tell whether '" + item.tarPic + "' is a source file of this batch"};
                break;
            }
            last = engine.convert(fileParams);
            if (!last.ok) break;
            ++succeedCount;
            QThread::msleep(100);
        }
    } catch (const std::exception& e) {
        last = {false, tlibrary::CODE_UNEXPECTED, std::string(e.what())};
    } catch (...) {
        last = {false, tlibrary::CODE_UNEXPECTED, std::string("unknown error")};
    }
    emit finished_signal(last.ok, last.code, succeedCount, QString::fromStdString(last.err.value_or(std::string())));
}
