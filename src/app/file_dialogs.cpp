#include "app/file_dialogs.h"

#include <QRegularExpression>

QString defaultSuffixOfFilter(const QString& filter) {
    // "EPS (*.eps)": the one pattern of a single-entry filter.
    static const QRegularExpression single(QStringLiteral("^[^;()]*\\(\\*\\.([A-Za-z0-9]+)\\)$"));
    const QRegularExpressionMatch match = single.match(filter.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

FileDialogs FileDialogs::system() {
    FileDialogs dialogs;
    dialogs.getOpenFileName = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    dialogs.getSaveFileName = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
        // Like the Windows save dialog: a name typed without an extension gets
        // the one of the offered format, since the extension picks the format.
        QFileDialog dialog(parent, caption, dir, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(defaultSuffixOfFilter(filter));
        if (dialog.exec() != QDialog::Accepted) return QString();
        return dialog.selectedFiles().value(0);
    };
    dialogs.getExistingDirectory = [](QWidget* parent, const QString& caption, const QString& dir,
                                      QFileDialog::Options options) {
        return QFileDialog::getExistingDirectory(parent, caption, dir, options);
    };
    return dialogs;
}
