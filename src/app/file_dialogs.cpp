#include "app/file_dialogs.h"

FileDialogs FileDialogs::system() {
    FileDialogs dialogs;
    dialogs.getOpenFileName = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    dialogs.getSaveFileName = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    };
    dialogs.getExistingDirectory = [](QWidget* parent, const QString& caption, const QString& dir,
                                      QFileDialog::Options options) {
        return QFileDialog::getExistingDirectory(parent, caption, dir, options);
    };
    return dialogs;
}
