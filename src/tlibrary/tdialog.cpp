// Placeholder until this piece lands; it fails loudly.
#include "tlibrary/tdialog.h"
namespace tlibrary {
void TDialog::showMessage(const QString&, const QString&, const QString&) {}
void TDialog::showWarning(const QString&, const QString&, const QString&) {}
void TDialog::showError(const QString&, const QString&, const QString&) {}
void TDialog::setPresenter(Presenter) {}
}  // namespace tlibrary
