/*
 * Keeps the single and batch tabs' size, quality and path controls consistent and checks a chosen
 * source picture. A local picture is valid when it is an existing file whose upper-cased extension
 * is in srcPicFormats. Choosing or typing a valid picture reads its size into onePicWidth and
 * onePicHeight and into the width and height boxes. The same-size and custom-size slots later
 * restore that size into the boxes. The size-rule index decides whether the width, the height or
 * both are shown.
 */
#include <QFileInfo>

#include <algorithm>

#include "app/mainform.h"
#include "app/picture_size.h"

namespace {

// The extension of a file name without its dot; a name whose dots are all
// leading dots (".png") has none.
QString extensionOf(const QString& fileName) {
    // Examples: ".png" gives firstNonDot 1 and lastDot 0, so no extension; "a.b.png" gives "png";
    // "name" has lastDot -1 and gives none; "file." gives the empty text.
    int firstNonDot = 0;
    while (firstNonDot < fileName.size() && fileName.at(firstNonDot) == QLatin1Char('.')) {
        ++firstNonDot;
    }
    const int lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    if (lastDot < firstNonDot) {
        return QString();
    }
    return fileName.mid(lastDot + 1);
}

// What follows the last slash or backslash.
QString fileNamePart(const QString& path) {
    // Both separators are searched, so "dir\\a.png" and "dir/a.png" both give "a.png". With
    // neither present, cut is -1 and the whole path is returned.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

}  // namespace

bool MainForm::isSrcPicValid(const QString& _srcPic) const {
    if (_srcPic.isEmpty() || !QFileInfo(_srcPic).isFile()) {
        return false;
    }
    // The extension comes from the file name only, so a dot in a directory name such as
    // "my.dir/file" does not count.
    const QString extension = extensionOf(fileNamePart(_srcPic)).toUpper();
    return !extension.isEmpty() && srcPicFormats.contains(extension);
}

void MainForm::readOnePicSize(const QString& srcPic) {
    // When the picture can't be read, the earlier size and the boxes stay unchanged.
    const std::optional<QSize> size = readPictureSize(srcPic);
    if (!size) {
        showErrorBox(tr("picture_cant_open"));
        return;
    }
    onePicWidth = size->width();
    onePicHeight = size->height();
    spb_onepicconv_tar_width->setValue(onePicWidth);
    spb_onepicconv_tar_height->setValue(onePicHeight);
}

void MainForm::edtOnepicConvSrcPicEditingFinished() {
    const QString srcPic = edt_onepicconv_srcpic->text().trimmed();
    // A typed path that is not valid is ignored silently; only the dialog road shows a message.
    if (!isSrcPicValid(srcPic)) {
        return;
    }
    readOnePicSize(srcPic);
}

void MainForm::btnOnepicConvSelSrcPathClicked() {
    // For example, formats "JPG" and "PNG" give "<all> (*.*);;JPG (*.jpg);;PNG (*.png);;". The
    // loop below then chops the trailing semicolons, so the string ends with the last filter.
    QString filter = tr("filefilter_all_file") + QStringLiteral(" (*.*);;");
    for (const QString& format : srcPicFormats) {
        filter += QStringLiteral("%1 (*.%2);;").arg(format, format.toLower());
    }
    while (filter.endsWith(QLatin1Char(';'))) {
        filter.chop(1);
    }

    const QString path = fileDialogs.getOpenFileName(this, tr("filedialog_title_selectfile"), QString(), filter);
    // A cancelled dialog leaves the current source field as it was.
    if (path.isEmpty()) {
        return;
    }
    if (!isSrcPicValid(path)) {
        showMessageBox(tr("choose_picture_cant_convert"));
        return;
    }
    edt_onepicconv_srcpic->setText(path);
    readOnePicSize(path);
}

void MainForm::btnOnepicConvSelTarPathClicked() {
    // The save filter is built from the chosen format, so a format must be picked first.
    if (cb_onepicconv_format->currentIndex() <= 0) {
        showErrorBox(tr("choose_convert_format"));
        cb_onepicconv_format->setFocus();
        return;
    }
    const QString format = cb_onepicconv_format->currentText();
    // For example, "PNG" gives "PNG (*.png)".
    const QString filter = QStringLiteral("%1 (*.%2)").arg(format, format.toLower());
    // A cancelled dialog answers the empty text, which empties the field on purpose.
    edt_onepicconv_tarpic->setText(fileDialogs.getSaveFileName(this, QStringLiteral("save"), QString(), filter));
}

void MainForm::cbOnepicConvFormatIndexChanged() {
    // A target chosen for another format must not be kept.
    edt_onepicconv_tarpic->setText(QString());
}

namespace {

// Everything is shown first. Rule 0 then hides the height and rule 1 hides the width; any other
// index, such as 2 or -1, leaves both visible.
void showSizeControlsOfRule(int rule, QWidget* widthCaption, QWidget* widthBox, QWidget* heightCaption,
                            QWidget* heightBox) {
    widthCaption->setVisible(true);
    widthBox->setVisible(true);
    heightCaption->setVisible(true);
    heightBox->setVisible(true);
    if (rule == 0) {
        heightCaption->setVisible(false);
        heightBox->setVisible(false);
    } else if (rule == 1) {
        widthCaption->setVisible(false);
        widthBox->setVisible(false);
    }
}

}  // namespace

void MainForm::spbOnepicConvTarSizeRatioChanged() {
    showSizeControlsOfRule(spb_onepicconv_tar_sizeratio->currentIndex(), lab_onepicconv_tar_width,
                           spb_onepicconv_tar_width, lab_onepicconv_tar_height, spb_onepicconv_tar_height);
}

void MainForm::spbBatchpicConvTarSizeRatioIndexChanged() {
    showSizeControlsOfRule(spb_batchpicconv_tar_sizeratio->currentIndex(), lab_batchpicconv_tar_width,
                           spb_batchpicconv_tar_width, lab_batchpicconv_tar_height, spb_batchpicconv_tar_height);
}

void MainForm::rbOnepicConvTarSameSizeToggled() {
    // The picture's own size is restored before the boxes are disabled. Before any picture has
    // been read, both values are 0.
    spb_onepicconv_tar_width->setValue(onePicWidth);
    spb_onepicconv_tar_height->setValue(onePicHeight);
    const bool custom = !rb_onepicconv_tar_samesize->isChecked();
    spb_onepicconv_tar_width->setEnabled(custom);
    spb_onepicconv_tar_height->setEnabled(custom);
    spb_onepicconv_tar_sizeratio->setEnabled(custom);
}

void MainForm::rbOnepicConvTarCustomSizeToggled() {
    // Custom size starts at rule 2 with the picture's own size.
    spb_onepicconv_tar_sizeratio->setCurrentIndex(2);
    spb_onepicconv_tar_width->setValue(onePicWidth);
    spb_onepicconv_tar_height->setValue(onePicHeight);
}

void MainForm::rbBatchpicConvTarSameSizeToggled() {
    const bool custom = !rb_batchpicconv_tar_samesize->isChecked();
    spb_batchpicconv_tar_width->setEnabled(custom);
    spb_batchpicconv_tar_height->setEnabled(custom);
    spb_batchpicconv_tar_sizeratio->setEnabled(custom);
}

void MainForm::rbBatchpicConvTarCustomSizeToggled() {
    spb_batchpicconv_tar_sizeratio->setCurrentIndex(2);
    // The batch tab has no single picture, so it starts at zero; the check refuses zero until the
    // needed sides are filled in.
    spb_batchpicconv_tar_width->setValue(0);
    spb_batchpicconv_tar_height->setValue(0);
}

void MainForm::sldOnepicConvTarQualityValueChanged() {
    // The label mirrors the slider's value as a number.
    lab_onepicconv_tar_quality->setText(QString::number(sld_onepicconv_tar_quality->value()));
}

void MainForm::sldBatchpicConvTarQualityValueChanged() {
    lab_batchpicconv_tar_quality->setText(QString::number(sld_batchpicconv_tar_quality->value()));
}
