#pragma once
// Converts the single tab's picture on a thread of its own and reports the
// outcome once through finished_signal.
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

#include "tlibrary/record.h"

class OnePicConvertThread : public QThread {
    Q_OBJECT

public:
    OnePicConvertThread(const QString& _api_url_imagehd, tlibrary::ConvertParams _params);

    // Once the flag is true a web request of the conversion ends at once and
    // the conversion fails with code 300 (set when the window closes).
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> _flag) { cancel = std::move(_flag); }

    const QString api_url_imagehd;
    tlibrary::ConvertParams params;

signals:
    void finished_signal(bool, int, const QString&);

protected:
    void run() override;

private:
    std::shared_ptr<const std::atomic<bool>> cancel;
};
