#include "app/mainform.h"

// A cancelled dialog answers the empty text, which empties the field on purpose.

void MainForm::btnBatchpicConvSelSrcPathClicked() {
    edt_batchpicconv_srcpath->setText(fileDialogs.getExistingDirectory(this, tr("choose_picture_directory"), QString(),
                                                                       QFileDialog::ShowDirsOnly));
}

void MainForm::btnBatchpicConvSelTarPathClicked() {
    edt_batchpicconv_tarpath->setText(fileDialogs.getExistingDirectory(this, tr("choose_picture_directory"), QString(),
                                                                       QFileDialog::ShowDirsOnly));
}
