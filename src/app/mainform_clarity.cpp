/*
 * Keeps each tab's sharpen boxes enabled only while its clarity box is checked, and resets them to
 * the values held in picHDDefaultValue.
 */
#include "app/mainform.h"

void MainForm::chkOnepicConvClarityStateChanged(int _state) {
    // Only Qt::Checked enables the boxes; a partially checked state counts as off.
    const bool enabled = _state == Qt::Checked;
    spb_onepicconv_sharpen_alpha->setEnabled(enabled);
    spb_onepicconv_sharpen_beta->setEnabled(enabled);
}

void MainForm::chkBatchpicConvClarityStateChanged(int _state) {
    const bool enabled = _state == Qt::Checked;
    spb_batchpicconv_sharpen_alpha->setEnabled(enabled);
    spb_batchpicconv_sharpen_beta->setEnabled(enabled);
}

void MainForm::btnOnepicConvClarityDefvalClicked() {
    setOnepicConvClarityDefaultValue();
}

void MainForm::btnBatchpicConvClarityDefvalClicked() {
    setBatchpicConvClarityDefaultValue();
}

void MainForm::setOnepicConvClarityDefaultValue() {
    // The defaults are read as doubles under the same key names that the conversion record uses.
    spb_onepicconv_sharpen_alpha->setValue(picHDDefaultValue.getDouble("sharpen_alpha"));
    spb_onepicconv_sharpen_beta->setValue(picHDDefaultValue.getDouble("sharpen_beta"));
}

void MainForm::setBatchpicConvClarityDefaultValue() {
    spb_batchpicconv_sharpen_alpha->setValue(picHDDefaultValue.getDouble("sharpen_alpha"));
    spb_batchpicconv_sharpen_beta->setValue(picHDDefaultValue.getDouble("sharpen_beta"));
}
