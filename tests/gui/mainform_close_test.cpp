// Closing the window while a conversion or a token request runs: the threads
// end, nothing more is reported, the window's destruction returns.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>

#include "imaging/picture.h"
#include "mainform_fixture.h"
#include "support/loopback_server.h"
#include "support/scratch_files.h"

using testsupport::LoopbackServer;
using testsupport::Reply;
using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> smallJpeg() {
    return imaging::encodePicture(testsupport::patternPicture(16, 16, imaging::PixelMode::RGB), "jpeg");
}

// Calls `action` once `ready` holds, looking again every few milliseconds.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> action) {
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, ready, action] {
        if (!ready()) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

// Runs the application's event loop as the program does; a guard ends it if
// closing the window did not.
int runEventLoop() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(120000);
    return QApplication::exec();
}

}  // namespace

TEST_F(MainFormTest, ClosingMidBatchStopsAfterTheCurrentFile) {
    const int files = 40;  // at least 4 s of pauses between them
    for (int i = 0; i < files; ++i) {
        QDir(workDir.path()).mkpath("in");
        testsupport::writeBytes(pathIn(QString("in/p%1.jpg").arg(i)).toStdString(), smallJpeg());
    }
    MainForm& f = makeForm();
    f.show();
    f.edt_batchpicconv_srcpath->setText(pathIn("in"));
    f.cb_batchpicconv_srcformat->setCurrentText("JPG");
    f.edt_batchpicconv_tarpath->setText(pathIn("out"));
    f.cb_batchpicconv_tarformat->setCurrentText("PNG");
    f.btn_batchpicconv_convert->click();

    const auto converted = [&] { return QDir(pathIn("out")).entryList({"*.png"}, QDir::Files).size(); };
    whenReady(&f, [&] { return converted() >= 1; }, [&] { f.close(); });
    EXPECT_EQ(runEventLoop(), 0);
    form.reset();  // waits for the worker and the ticker

    EXPECT_TRUE(boxes.empty());
    EXPECT_GE(converted(), 1);
    EXPECT_LT(converted(), files);
}

TEST_F(MainFormTest, ClosingMidWebConversionCancelsTheDownload) {
    LoopbackServer server;
    // Days of trickling: only the cancel flag can end this download.
    server.route("GET", "/slow.png", Reply::trickle(std::string(1 << 20, 'x'), 250ms));
    server.start();
    MainForm& f = makeForm();
    f.show();
    f.edt_onepicconv_srcpic->setText(QString::fromStdString(server.url("/slow.png")));
    f.cb_onepicconv_format->setCurrentText("PNG");
    f.edt_onepicconv_tarpic->setText(pathIn("out.png"));
    f.btn_onepicconv_convert->click();
    ASSERT_FALSE(f.btn_onepicconv_convert->isEnabled());

    whenReady(&f, [&] { return !server.requests().empty(); }, [&] { f.close(); });
    EXPECT_EQ(runEventLoop(), 0);
    form.reset();

    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFile::exists(pathIn("out.png")));
}

TEST_F(MainFormTest, ClosingDuringTheTokenRequestStartsNothing) {
    LoopbackServer server;
    server.route("POST", "/api/getcoken/", Reply::stall(std::chrono::hours(1)));
    server.start();
    testsupport::writeBytes(pathIn("in.jpg").toStdString(), smallJpeg());
    MainForm& f = makeForm();
    f.show();
    f.setApiUrl(QString::fromStdString(server.url("/")));
    f.edt_onepicconv_srcpic->setText(pathIn("in.jpg"));
    f.cb_onepicconv_format->setCurrentText("PNG");
    f.edt_onepicconv_tarpic->setText(pathIn("out.png"));
    f.chk_onepicconv_clarity->setChecked(true);

    // The click returns once the request has ended, which the close brings about.
    whenReady(&f, [&] { return !server.requests().empty(); }, [&] { f.close(); });
    f.btn_onepicconv_convert->click();

    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(f.pboThread.isNull());
    EXPECT_TRUE(f.opcThread.isNull());
    EXPECT_FALSE(f.token.has_value());
    form.reset();
    EXPECT_FALSE(QFile::exists(pathIn("out.png")));
}
