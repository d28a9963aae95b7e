#pragma once
// Modal message boxes with one OK button. Tests install a presenter to see
// each box instead of blocking on it.
#include <QMessageBox>
#include <QString>

#include <functional>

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
    // An empty presenter (the default) shows real boxes.
    static void setPresenter(Presenter presenter);
};

}  // namespace tlibrary
