/*
 * Tracks the window's threads and stops them in order when the window goes away. adoptThread makes
 * each thread delete itself once finished and drops entries whose object is already gone. Closing
 * or destroying the window sets the shared cancel flag and cuts the threads' connections to the
 * window. The destructor then waits for the workers, then stops the tickers, then deletes what is
 * left.
 */
#include <QCloseEvent>

#include "app/mainform.h"

void MainForm::adoptThread(QThread* thread) {
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // QPointer turns null once deleteLater has removed a thread, so dead entries are pruned before
    // each new one is added.
    liveThreads.erase(std::remove_if(liveThreads.begin(), liveThreads.end(),
                                     [](const QPointer<QThread>& t) { return t.isNull(); }),
                      liveThreads.end());
    liveThreads.emplace_back(thread);
}

void MainForm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // A close that the base handler left ignored keeps the threads running and connected.
    if (event->isAccepted()) beginShutdown();
}

void MainForm::beginShutdown() {
    closing = true;
    cancelFlag->store(true);
    // Results that arrive from now on find no window to report to.
    for (const QPointer<QThread>& t : liveThreads)
        if (t) disconnect(t, nullptr, this, nullptr);
}

MainForm::~MainForm() {
    beginShutdown();
    if (getTokenThread) getTokenThread->wait();
    // Workers first: the batch worker writes into its ticker until it ends.
    for (const QPointer<QThread>& t : liveThreads)
        if (t && !qobject_cast<tlibrary::ProgressThread*>(t.data())) t->wait();
    for (const QPointer<QThread>& t : liveThreads) {
        if (auto* ticker = qobject_cast<tlibrary::ProgressThread*>(t.data())) {
            ticker->stop();
            ticker->wait();
        }
    }
    for (const QPointer<QThread>& t : liveThreads) delete t.data();
}
