#pragma once
// The main window: start-up state, texts, and the slots that keep the
// controls of the four tabs consistent.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/file_dialogs.h"
#include "main_form/ui_mainwindow.h"
#include "tlibrary/record.h"

class MainForm : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT

public:
    // Source of the machine code; the disk serial by default.
    using MachineCodeReader = std::function<std::string()>;

    // Throws when the start-up state cannot be reached (machine code,
    // system.ini, no primary screen); the caller ends the process.
    explicit MainForm(const QString& _rootPath, MachineCodeReader machineCodeReader = defaultMachineCodeReader());

    void loadLanguage(const QString& lang);
    void translateUi();

    void getMachineCode();
    void setApiUrl(const QString& _apiDomain);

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

    void btnBatchpicConvSelSrcPathClicked();
    void btnBatchpicConvSelTarPathClicked();

    void btnOnepicConvClarityDefvalClicked();
    void btnBatchpicConvClarityDefvalClicked();
    void chkOnepicConvClarityStateChanged(int _state);
    void chkBatchpicConvClarityStateChanged(int _state);

    void btnConfigSaveClicked();

public:
    void setOnepicConvClarityDefaultValue();
    void setBatchpicConvClarityDefaultValue();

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

private:
    void connectSignals();
    // Reads the picture's size into onePicWidth/onePicHeight and the two boxes.
    void readOnePicSize(const QString& srcPic);
    // Message boxes with the window's translated title and button.
    void showMessageBox(const QString& text);
    void showErrorBox(const QString& text);

    MachineCodeReader readMachineCode;
    FileDialogs fileDialogs;
};
