#pragma once
// The main window: start-up state, texts, and the slots that keep the
// controls of the four tabs consistent.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_pic_convert_thread.h"
#include "app/file_dialogs.h"
#include "app/get_token_thread.h"
#include "app/onepic_convert_thread.h"
#include "main_form/ui_mainwindow.h"
#include "tlibrary/record.h"
#include "tlibrary/threads.h"

class QCloseEvent;

class MainForm : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT

public:
    // Source of the machine code; the disk serial by default.
    using MachineCodeReader = std::function<std::string()>;

    // Throws when the start-up state cannot be reached (machine code,
    // system.ini, no primary screen); the caller ends the process.
    explicit MainForm(const QString& _rootPath, MachineCodeReader machineCodeReader = defaultMachineCodeReader());
    // Waits for the threads that still run: a conversion in progress ends
    // with its current file (a web request at once), a ticker at its next tick.
    ~MainForm() override;

    void loadLanguage(const QString& lang);
    void translateUi();

    void getMachineCode();
    void setApiUrl(const QString& _apiDomain);

    // Fetches the token on the calling thread; no operation of the window
    // calls it. Throws std::runtime_error when the answer is not JSON.
    void getToken();

    bool isSrcPicValid(const QString& _srcPic) const;

    // Replaces the open, save and directory dialogs (tests answer them directly).
    void setFileDialogs(FileDialogs dialogs);

    static MachineCodeReader defaultMachineCodeReader();

public slots:
    void edtOnepicConvSrcPicEditingFinished();
    void spbOnepicConvTarSizeRatioChanged();
    void spbBatchpicConvTarSizeRatioIndexChanged();
    void cbOnepicConvFormatIndexChanged();
    void rbOnepicConvTarSameSizeToggled();
    void rbOnepicConvTarCustomSizeToggled();
    void rbBatchpicConvTarCustomSizeToggled();
    void sldOnepicConvTarQualityValueChanged();
    void sldBatchpicConvTarQualityValueChanged();
    void rbBatchpicConvTarSameSizeToggled();
    void btnOnepicConvSelSrcPathClicked();
    void btnOnepicConvSelTarPathClicked();

public:
    std::pair<bool, tlibrary::ConvertParams> checkOnePicConvConvert();
public slots:
    void btnOnepicConvConvertClicked();
    void onepicConvertFinish(bool _ok, int _code, const QString& _err);
public:
    void onepicConvertStop(int _code, const std::optional<QString>& _err = std::nullopt);

public slots:
    void btnBatchpicConvSelSrcPathClicked();
    void btnBatchpicConvSelTarPathClicked();
public:
    std::pair<bool, tlibrary::ConvertParams> checkBatchPicConvConvert();
public slots:
    void btnBatchpicConvConvertClicked();

    void btnOnepicConvClarityDefvalClicked();
    void btnBatchpicConvClarityDefvalClicked();
    void chkOnepicConvClarityStateChanged(int _state);
    void chkBatchpicConvClarityStateChanged(int _state);

    void btnConfigSaveClicked();

public:
    void setOnepicConvClarityDefaultValue();
    void setBatchpicConvClarityDefaultValue();

public slots:
    void batchPicConvertFinish(bool _ok, int _code, int _succeedCount, const QString& _err);

public:
    QString apiReturnCodeText(int _code);

    QString rootPath;
    QString langPath;
    QString machineCode;
    std::optional<QString> token;
    QString api_url_imagehd;
    QString api_url_gettoken;
    QStringList srcPicFormats;
    QStringList tarPicFormats;
    QString lang;
    // Owned by the window; its destruction also uninstalls it.
    std::unique_ptr<QTranslator> trans;
    QString langFile;
    tlibrary::Record picHDDefaultValue;
    int onePicWidth = 0;
    int onePicHeight = 0;
    // The threads of the current or last request, conversion and ticker of
    // each tab. Workers and tickers delete themselves once ended.
    std::unique_ptr<GetTokenThread> getTokenThread;
    QPointer<tlibrary::ProgressThread> pboThread;
    QPointer<OnePicConvertThread> opcThread;
    QPointer<tlibrary::ProgressThread> pbbThread;
    QPointer<BatchPicConvertThread> bpcThread;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectSignals();
    // Reads the picture's size into onePicWidth/onePicHeight and the two boxes.
    void readOnePicSize(const QString& srcPic);
    // Message boxes with the window's translated title and button.
    void showMessageBox(const QString& text);
    void showErrorBox(const QString& text);

    // Both roads start their record with these values.
    tlibrary::ConvertParams newConvertParams(bool batchRoad) const;
    // Runs the token thread; the window keeps painting and can be closed
    // meanwhile, but takes no input on the single tab's Convert button.
    void runTokenThread();
    // Keeps a worker or ticker until it has ended; it deletes itself then.
    void adoptThread(QThread* thread);
    // From the window's close on: web requests end, no further file starts,
    // no result reaches the user.
    void beginShutdown();

    MachineCodeReader readMachineCode;
    FileDialogs fileDialogs;
    const std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
    bool closing = false;
    std::vector<QPointer<QThread>> liveThreads;
};
