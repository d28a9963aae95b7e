#pragma once
// The elapsed-time ticker that keeps a progress bar moving while a
// conversion runs.
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

namespace tlibrary {

class ProgressThread : public QThread {
    Q_OBJECT

public:
    explicit ProgressThread(const QString& _langSecond = QStringLiteral("秒"));

    // Ends the ticker at its next tick, which still emits its value and text,
    // then 50. Returns at once.
    void stop();

    // The text shown after the elapsed time; any thread may change it.
    void setHint(const QString& _hint);
    QString hint() const;

    const QString langSecond;

    // Where the ticker reads its time (seconds) and how it waits between
    // ticks. The defaults are a monotonic clock and a real half-second sleep;
    // set before start().
    struct Clock {
        std::function<double()> now;
        std::function<void()> sleepBetweenTicks;
    };
    void setClock(Clock _clock);

signals:
    void progress_signal(int);
    void time_signal(const QString&);

protected:
    void run() override;

private:
    std::atomic<bool> running{true};
    mutable QMutex hintMutex;
    QString hint_;
    Clock clock;
};

}  // namespace tlibrary
