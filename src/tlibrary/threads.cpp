/*
 * Runs a ticker thread that, on each tick, emits a progress value and a text made of the elapsed
 * time, the unit word and the current hint. stop() only clears an atomic flag that run() checks
 * after emitting. A mutex guards the hint so that other threads may change it, and the clock can
 * be replaced for tests before the thread starts.
 */
#include "tlibrary/threads.h"

#include <QMutexLocker>

#include <chrono>

#include "tlibrary/time_format.h"

namespace tlibrary {

namespace {

constexpr int kLastValue = 50;

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressThread::ProgressThread(const QString& _langSecond)
    : QThread(nullptr),
      langSecond(_langSecond),
      // Monotonic, so a change of the system clock cannot make the elapsed time jump.
      clock{monotonicSeconds, [] { QThread::msleep(500); }} {}

void ProgressThread::stop() { running.store(false); }

void ProgressThread::setHint(const QString& _hint) {
    QMutexLocker lock(&hintMutex);
    hint_ = _hint;
}

QString ProgressThread::hint() const {
    QMutexLocker lock(&hintMutex);
    return hint_;
}

void ProgressThread::setClock(Clock _clock) { clock = std::move(_clock); }

void ProgressThread::run() {
    int value = 1;
    const double start = clock.now();
    for (;;) {
        // Wraps back to 1 after 50, so the bar restarts instead of staying full: 1 to 50, then 1
        // again.
        if (value > kLastValue) value = 1;
        const double elapsed = clock.now() - start;
        const QString text = QString::fromStdString(secondsToHms(elapsed)) + QLatin1Char(' ') + langSecond +
                             QStringLiteral("   ") + hint();
        emit progress_signal(value);
        emit time_signal(text);
        // The flag is read after emitting, so the tick that sees stop still reports its value and
        // text before the final 50.
        if (!running.load()) {
            emit progress_signal(kLastValue);
            return;
        }
        ++value;
        clock.sleepBetweenTicks();
    }
}

}  // namespace tlibrary
