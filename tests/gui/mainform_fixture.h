#pragma once
// A main window built in a temporary working directory, with a fixed machine
// code, message boxes recorded instead of shown and dialogs answered by the test.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "tlibrary/tdialog.h"

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* os) {
    *os << value.metaType().name() << '(' << value.toString().toStdString() << ')';
}

inline const char* const kTestMachineCode = "TESTMC01";

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(workDir.isValid());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workDir.path()));
        tlibrary::TDialog::setPresenter([this](const tlibrary::MessageBoxRequest& box) { boxes.push_back(box); });
    }

    void TearDown() override {
        form.reset();
        tlibrary::TDialog::setPresenter({});
        QDir::setCurrent(previousDir);
    }

    // The working directory as the program sees it at start-up.
    QString workRoot() const { return QDir(workDir.path()).absolutePath() + QLatin1Char('/'); }

    void writeFile(const QString& name, const QByteArray& content) {
        QFile file(QDir(workDir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    QByteArray readFile(const QString& name) const {
        QFile file(QDir(workDir.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString pathIn(const QString& name) const { return QDir(workDir.path()).filePath(name); }

    // Builds the window; `root` defaults to the working directory (no translations there).
    MainForm& makeForm(const QString& root = QString()) {
        form = std::make_unique<MainForm>(root.isEmpty() ? workRoot() : root,
                                          [] { return std::string(kTestMachineCode); });
        return *form;
    }

    QTemporaryDir workDir;
    QString previousDir;
    std::vector<tlibrary::MessageBoxRequest> boxes;
    std::unique_ptr<MainForm> form;
};
