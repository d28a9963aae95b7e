#pragma once
// Modal message boxes with one OK button. Tests install a presenter to see
// each box instead of blocking on it.
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

namespace tlibrary {

struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString buttonText;
};

class TDialog {
public:
    void showMessage(const QString& _btnOk = QStringLiteral("确定"), const QString& _title = QStringLiteral("提示"),
                     const QString& _text = QString());
    void showWarning(const QString& _btnOk = QStringLiteral("确定"), const QString& _title = QStringLiteral("提示"),
                     const QString& _text = QString());
    void showError(const QString& _btnOk = QStringLiteral("确定"), const QString& _title = QStringLiteral("提示"),
                   const QString& _text = QString());

    using Presenter = std::function<void(const MessageBoxRequest&)>;
    // An empty presenter (the default) shows real boxes. GUI thread only.
    static void setPresenter(Presenter presenter);

    // The parentless box that a request is shown in: its icon, title, text and
    // the Ok button alone, captioned with the request's button text.
    static std::unique_ptr<QMessageBox> buildMessageBox(const MessageBoxRequest& request);

private:
    static void show(const MessageBoxRequest& request);
};

// Installs a presenter for its lifetime and puts the previous one back.
class ScopedMessageBoxPresenter {
public:
    explicit ScopedMessageBoxPresenter(TDialog::Presenter presenter);
    ~ScopedMessageBoxPresenter();
    ScopedMessageBoxPresenter(const ScopedMessageBoxPresenter&) = delete;
    ScopedMessageBoxPresenter& operator=(const ScopedMessageBoxPresenter&) = delete;

private:
    TDialog::Presenter previous_;
};

}  // namespace tlibrary
