/*
 * Shows a hint or an error dialog with the translated title and OK text; each call builds a fresh
 * TDialog.
 */
#include "app/mainform.h"
#include "tlibrary/tdialog.h"

void MainForm::showMessageBox(const QString& text) {
    tlibrary::TDialog().showMessage(tr("mesbox_btn_ok"), tr("mesbox_title_hint"), text);
}

void MainForm::showErrorBox(const QString& text) {
    tlibrary::TDialog().showError(tr("mesbox_btn_ok"), tr("mesbox_title_hint"), text);
}
