#pragma once
// The batch tab's worker: scans the source tree, mirrors the needed
// directories, converts file after file and reports once.
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

#include "tlibrary/record.h"

namespace tlibrary {
class ProgressThread;
}

class BatchPicConvertThread : public QThread {
    Q_OBJECT

public:
    // `_pbbThread` (may be null) only gets the name of the file in work as
    // its hint; it must outlive this worker's run.
    BatchPicConvertThread(const QString& _api_url_imagehd, tlibrary::ConvertParams _params,
                          tlibrary::ProgressThread* _pbbThread);

    // Once the flag is true no further file is started and a web request in
    // progress ends at once (set when the window closes).
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> _flag) { cancel = std::move(_flag); }

    const QString api_url_imagehd;
    tlibrary::ConvertParams params;
    tlibrary::ProgressThread* const pbbThread;

signals:
    // ok, code, number of files converted, error text.
    void finished_signal(bool, int, int, const QString&);

protected:
    void run() override;

private:
    bool cancelled() const { return cancel && cancel->load(); }

    std::shared_ptr<const std::atomic<bool>> cancel;
};
