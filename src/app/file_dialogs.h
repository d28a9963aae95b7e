#pragma once
// The window's open, save and directory dialogs as replaceable hooks. By
// default each is the matching QFileDialog static call; tests swap them for
// functions that answer at once instead of blocking on a modal dialog.
#include <QFileDialog>
#include <QString>

#include <functional>

class QWidget;

struct FileDialogs {
    using OpenFile = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter)>;
    using SaveFile = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter)>;
    using ExistingDirectory = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                                    QFileDialog::Options options)>;

    OpenFile getOpenFileName;
    SaveFile getSaveFileName;
    ExistingDirectory getExistingDirectory;

    // The real dialogs of the platform.
    static FileDialogs system();
};

// The extension that a save filter of one entry offers ("PNG (*.png)" gives
// "png"); empty for any other filter.
QString defaultSuffixOfFilter(const QString& filter);
