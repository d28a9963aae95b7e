/*
 * Builds the main window and keeps its settings. The constructor reads the machine code through a
 * replaceable reader, takes the API domain and language from the system section of the config
 * file, and puts both conversion tabs into their starting state. Only then does it connect the
 * widgets' signals, so setting that state runs no slot; the clarity handlers are called by hand
 * instead. setApiUrl derives both endpoint URLs from a domain, and setFileDialogs swaps the
 * platform dialogs for hooks after construction.
 */
#include "app/mainform.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

#include "app/window_placement.h"
#include "tlibrary/define.h"
#include "tlibrary/ini_file.h"
#include "tlibrary/machine_code.h"

namespace {

// The window is fixed to this size, and the same size is used to centre it on the primary screen.
constexpr int kWindowWidth = 626;
constexpr int kWindowHeight = 550;

QString readSystemIni(const char* key, const char* defaultValue) {
    return QString::fromStdString(tlibrary::readIni(tlibrary::CONFIGFILE, "system", key, defaultValue));
}

}  // namespace

// The serial is read when the reader is called in getMachineCode, not when the reader is made;
// tests can pass a reader of their own.
MainForm::MachineCodeReader MainForm::defaultMachineCodeReader() {
    return [] { return tlibrary::getHardDiskSn(); };
}

MainForm::MainForm(const QString& _rootPath, MachineCodeReader machineCodeReader)
    : QMainWindow(nullptr), readMachineCode(std::move(machineCodeReader)), fileDialogs(FileDialogs::system()) {
    // Whatever the user had copied must not leak into this session.
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    // setupUi must come first, because every widget pointer used below is created by it.
    setupUi(this);
    setFixedSize(kWindowWidth, kWindowHeight);
    getMachineCode();
    token.reset();
    rootPath = _rootPath;
    // cleanPath drops the trailing separator that rootPath carries, so it is put back: a root of
    // "/home/u/" gives "/home/u/lang/12/".
    langPath = QDir::toNativeSeparators(QDir::cleanPath(rootPath + QStringLiteral("lang/12/")));
    if (!langPath.endsWith(QDir::separator())) {
        langPath += QDir::separator();
    }

    // The edit field shows the configured value even when it is empty; only the URLs fall back to
    // the built-in domain.
    QString apiDomain = readSystemIni("api", "");
    edt_config_api_url->setText(apiDomain);
    if (apiDomain.isEmpty()) {
        apiDomain = QString::fromStdString(tlibrary::API_DOMAIN);
    }
    setApiUrl(apiDomain);

    srcPicFormats = QStringList{"JPG", "JPEG", "PNG", "BMP", "WEBP", "ICO", "TGA", "TIFF"};
    tarPicFormats = QStringList{"JPG", "JPEG", "PNG", "BMP", "WEBP", "ICO", "EPS", "TGA", "TIFF"};

    lang = readSystemIni("language", "zh_cn");
    loadLanguage(lang);

    picHDDefaultValue = tlibrary::Record{{"sharpen_alpha", 1.5}, {"sharpen_beta", -0.5}};
    onePicWidth = 0;
    onePicHeight = 0;

    tab_convert->setCurrentIndex(0);

    // Signals are not connected yet, so setting a slider does not update its label through the
    // slot; each label is set by hand to match.
    sld_onepicconv_tar_quality->setValue(100);
    lab_onepicconv_tar_quality->setText(QStringLiteral("100"));
    sld_batchpicconv_tar_quality->setValue(100);
    lab_batchpicconv_tar_quality->setText(QStringLiteral("100"));

    spb_onepicconv_tar_width->setValue(0);
    spb_onepicconv_tar_height->setValue(0);
    spb_batchpicconv_tar_width->setValue(0);
    spb_batchpicconv_tar_height->setValue(0);

    edt_onepicconv_tarpic->setReadOnly(true);

    // For the same reason, checking samesize triggers no toggled slot here, so the size inputs are
    // disabled directly.
    rb_onepicconv_tar_samesize->setChecked(true);
    spb_onepicconv_tar_width->setEnabled(false);
    spb_onepicconv_tar_height->setEnabled(false);
    spb_onepicconv_tar_sizeratio->setEnabled(false);

    rb_batchpicconv_tar_samesize->setChecked(true);
    spb_batchpicconv_tar_width->setEnabled(false);
    spb_batchpicconv_tar_height->setEnabled(false);
    spb_batchpicconv_tar_sizeratio->setEnabled(false);

    edt_batchpicconv_srcpath->setReadOnly(true);
    edt_batchpicconv_tarpath->setReadOnly(true);

    chk_onepicconv_clarity->setChecked(false);
    // The handler is called by hand because its signal is not connected yet, so the dependent
    // widgets get the unchecked state.
    chkOnepicConvClarityStateChanged(Qt::Unchecked);
    setOnepicConvClarityDefaultValue();

    chk_batchpicconv_clarity->setChecked(false);
    chkBatchpicConvClarityStateChanged(Qt::Unchecked);
    setBatchpicConvClarityDefaultValue();

    connectSignals();

    // Both progress bars share one spot at the bottom of the window and start hidden.
    prb_onepic_convert->setGeometry(8, 480, 600, 23);
    prb_onepic_convert->hide();
    prb_batchpic_convert->setGeometry(8, 480, 600, 23);
    prb_batchpic_convert->hide();

    // Nothing enables these again: the clarity chain stays off for the whole run.
    chk_onepicconv_clarity->setChecked(false);
    chk_onepicconv_clarity->setEnabled(false);
    chk_batchpicconv_clarity->setChecked(false);
    chk_batchpicconv_clarity->setEnabled(false);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        // main catches this and exits with code 1, as for any other failed start-up.
        throw std::runtime_error("no primary screen");
    }
    move(centredPosition(screen->geometry(), QSize(kWindowWidth, kWindowHeight)));
}

void MainForm::connectSignals() {
    connect(edt_onepicconv_srcpic, &QLineEdit::editingFinished, this, &MainForm::edtOnepicConvSrcPicEditingFinished);
    connect(spb_onepicconv_tar_sizeratio, &QComboBox::currentIndexChanged, this,
            &MainForm::spbOnepicConvTarSizeRatioChanged);
    connect(spb_batchpicconv_tar_sizeratio, &QComboBox::currentIndexChanged, this,
            &MainForm::spbBatchpicConvTarSizeRatioIndexChanged);
    connect(cb_onepicconv_format, &QComboBox::currentIndexChanged, this, &MainForm::cbOnepicConvFormatIndexChanged);
    connect(rb_onepicconv_tar_samesize, &QRadioButton::toggled, this, &MainForm::rbOnepicConvTarSameSizeToggled);
    connect(rb_onepicconv_tar_customsize, &QRadioButton::toggled, this, &MainForm::rbOnepicConvTarCustomSizeToggled);
    connect(rb_batchpicconv_tar_customsize, &QRadioButton::toggled, this,
            &MainForm::rbBatchpicConvTarCustomSizeToggled);
    connect(sld_onepicconv_tar_quality, &QSlider::valueChanged, this, &MainForm::sldOnepicConvTarQualityValueChanged);
    connect(sld_batchpicconv_tar_quality, &QSlider::valueChanged, this,
            &MainForm::sldBatchpicConvTarQualityValueChanged);
    connect(rb_batchpicconv_tar_samesize, &QRadioButton::toggled, this, &MainForm::rbBatchpicConvTarSameSizeToggled);
    connect(btn_onepicconv_selsrcpath, &QToolButton::clicked, this, &MainForm::btnOnepicConvSelSrcPathClicked);
    connect(btn_onepicconv_seltarpath, &QToolButton::clicked, this, &MainForm::btnOnepicConvSelTarPathClicked);
    connect(btn_onepicconv_convert, &QPushButton::clicked, this, &MainForm::btnOnepicConvConvertClicked);
    connect(btn_batchpicconv_selsrcpath, &QToolButton::clicked, this, &MainForm::btnBatchpicConvSelSrcPathClicked);
    connect(btn_batchpicconv_seltarpath, &QToolButton::clicked, this, &MainForm::btnBatchpicConvSelTarPathClicked);
    connect(btn_batchpicconv_convert, &QPushButton::clicked, this, &MainForm::btnBatchpicConvConvertClicked);
    connect(btn_onepicconv_clarity_defval, &QPushButton::clicked, this, &MainForm::btnOnepicConvClarityDefvalClicked);
    connect(chk_onepicconv_clarity, &QCheckBox::stateChanged, this, &MainForm::chkOnepicConvClarityStateChanged);
    connect(btn_batchpicconv_clarity_defval, &QPushButton::clicked, this,
            &MainForm::btnBatchpicConvClarityDefvalClicked);
    connect(chk_batchpicconv_clarity, &QCheckBox::stateChanged, this, &MainForm::chkBatchpicConvClarityStateChanged);
    connect(btn_config_save, &QToolButton::clicked, this, &MainForm::btnConfigSaveClicked);
}

void MainForm::getMachineCode() {
    machineCode = QString::fromStdString(readMachineCode());
}

void MainForm::setApiUrl(const QString& _apiDomain) {
    QString root = _apiDomain;
    // Exactly one slash joins domain and path: "d" and "d/" both give "d/" followed by the path.
    if (!root.endsWith(QLatin1Char('/'))) {
        root += QLatin1Char('/');
    }
    api_url_imagehd = root + QString::fromStdString(tlibrary::URL_IMAGEHD_PATH);
    api_url_gettoken = root + QString::fromStdString(tlibrary::URL_GETTOKEN_PATH);
}

// The constructor installs the system dialogs; this replaces them afterwards, for example with
// hooks that answer without blocking.
void MainForm::setFileDialogs(FileDialogs dialogs) {
    fileDialogs = std::move(dialogs);
}
