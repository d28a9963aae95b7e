/*
 * Shows one-button message boxes through a single process-wide presenter slot. The three public
 * show methods only choose the icon. show() hands the request to the installed presenter when
 * there is one, and otherwise builds a box and runs it modally with exec(). setPresenter and
 * ScopedMessageBoxPresenter write the same slot.
 */
#include "tlibrary/tdialog.h"

#include <QAbstractButton>
#include <utility>

namespace tlibrary {

namespace {
// A function-local static, created on first use, so it exists before any caller reads or replaces
// it.
TDialog::Presenter& installedPresenter() {
    static TDialog::Presenter presenter;
    return presenter;
}
}  // namespace

void TDialog::showMessage(const QString& _btnOk, const QString& _title, const QString& _text) {
    show({QMessageBox::Information, _title, _text, _btnOk});
}

void TDialog::showWarning(const QString& _btnOk, const QString& _title, const QString& _text) {
    show({QMessageBox::Warning, _title, _text, _btnOk});
}

void TDialog::showError(const QString& _btnOk, const QString& _title, const QString& _text) {
    show({QMessageBox::Critical, _title, _text, _btnOk});
}

void TDialog::setPresenter(Presenter presenter) {
    installedPresenter() = std::move(presenter);
}

std::unique_ptr<QMessageBox> TDialog::buildMessageBox(const MessageBoxRequest& request) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(request.icon);
    box->setWindowTitle(request.title);
    box->setText(request.text);
    box->setStandardButtons(QMessageBox::Ok);
    // button() finds the Ok button because setStandardButtons added it just above.
    box->button(QMessageBox::Ok)->setText(request.buttonText);
    return box;
}

void TDialog::show(const MessageBoxRequest& request) {
    if (const Presenter& presenter = installedPresenter()) {
        // Copied so that a presenter may replace itself while it runs.
        const Presenter current = presenter;
        current(request);
        return;
    }
    buildMessageBox(request)->exec();
}

ScopedMessageBoxPresenter::ScopedMessageBoxPresenter(TDialog::Presenter presenter)
    : previous_(std::exchange(installedPresenter(), std::move(presenter))) {}

ScopedMessageBoxPresenter::~ScopedMessageBoxPresenter() {
    installedPresenter() = std::move(previous_);
}

}  // namespace tlibrary
