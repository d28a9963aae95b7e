// Start-up: make a write past a file-size limit an error, silence the
// libraries, take the working directory as the root, build and show the main
// window, and run the event loop.
#include <QApplication>
#include <QDir>
#include <QtGlobal>

#include <opencv2/core/utils/logger.hpp>
#include <tiffio.h>

#include <atomic>
#include <cstdlib>
#include <exception>

#include "app/mainform.h"
#include "imaging/file_write_signals.h"

namespace {

// Until the event loop runs, a fatal Qt error (no display, no platform
// plugin) is a failed start-up like any other: exit code 1, not an abort.
std::atomic<bool> startingUp{true};

void dropMessage(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg && startingUp.load()) {
        std::_Exit(1);
    }
}

void silenceLibraries() {
    qInstallMessageHandler(dropMessage);
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
}

QString workingDirectoryAsRoot() {
    QString root = QDir::toNativeSeparators(QDir::currentPath());
    if (!root.endsWith(QDir::separator())) {
        root += QDir::separator();
    }
    return root;
}

}  // namespace

int main(int argc, char* argv[]) {
    imaging::setFileWriteSignals();
    try {
        silenceLibraries();
        const QString rootPath = workingDirectoryAsRoot();
        QApplication app(argc, argv);
        MainForm mainForm(rootPath);
        mainForm.show();
        startingUp.store(false);
        return app.exec();
    } catch (const std::exception&) {
        return 1;
    } catch (...) {
        return 1;
    }
}
