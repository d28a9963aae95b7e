#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <ostream>
#include <vector>

#include "tlibrary/tdialog.h"

using namespace tlibrary;

namespace {

using Show = void (TDialog::*)(const QString&, const QString&, const QString&);

struct Kind {
    const char* name;
    Show show;
    QMessageBox::Icon icon;
};

void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.name;
}

const Kind kKinds[] = {
    {"Message", &TDialog::showMessage, QMessageBox::Information},
    {"Warning", &TDialog::showWarning, QMessageBox::Warning},
    {"Error", &TDialog::showError, QMessageBox::Critical},
};

class TDialogKindTest : public ::testing::TestWithParam<Kind> {};

TEST_P(TDialogKindTest, PresenterReceivesIconAndTexts) {
    std::vector<MessageBoxRequest> seen;
    ScopedMessageBoxPresenter presenter([&seen](const MessageBoxRequest& r) { seen.push_back(r); });
    TDialog dialog;
    (dialog.*GetParam().show)(QStringLiteral("OK!"), QStringLiteral("Title"), QStringLiteral("Text"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].icon, GetParam().icon);
    EXPECT_EQ(seen[0].buttonText, "OK!");
    EXPECT_EQ(seen[0].title, "Title");
    EXPECT_EQ(seen[0].text, "Text");
}

// The real box, run modally and closed the way a user would close it.
TEST_P(TDialogKindTest, RealBoxRunsModallyWithOneButton) {
    struct Seen {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QStringList buttons;
        bool parentless = false;
    } seen;
    int polls = 0;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (++polls > 6000)
                QApplication::exit();  // never shown: give up rather than hang
            return;
        }
        closer.stop();
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        seen.parentless = box->parent() == nullptr;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    closer.start();
    TDialog dialog;
    (dialog.*GetParam().show)(QStringLiteral("Close"), QStringLiteral("T"), QStringLiteral("Body"));
    EXPECT_EQ(seen.icon, GetParam().icon);
    EXPECT_EQ(seen.title, "T");
    EXPECT_EQ(seen.text, "Body");
    EXPECT_EQ(seen.buttons, QStringList{"Close"});
    EXPECT_TRUE(seen.parentless);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TDialogKindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST(TDialog, DefaultsAreOkCaptionHintTitleAndNoText) {
    std::vector<MessageBoxRequest> seen;
    ScopedMessageBoxPresenter presenter([&seen](const MessageBoxRequest& r) { seen.push_back(r); });
    TDialog().showMessage();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(seen[0].buttonText, QStringLiteral("确定"));
    EXPECT_EQ(seen[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(seen[0].text.isEmpty());
}

TEST(TDialog, BuiltBoxHasOnlyTheCaptionedOkButton) {
    const auto box = TDialog::buildMessageBox({QMessageBox::Critical, "mesbox_title_hint", "", "mesbox_btn_ok"});
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), "mesbox_title_hint");
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front(), box->button(QMessageBox::Ok));
    EXPECT_EQ(box->buttons().front()->text(), "mesbox_btn_ok");
}

TEST(TDialog, ScopedPresenterRestoresThePreviousOne) {
    int outer = 0;
    int inner = 0;
    ScopedMessageBoxPresenter outerScope([&outer](const MessageBoxRequest&) { ++outer; });
    {
        ScopedMessageBoxPresenter innerScope([&inner](const MessageBoxRequest&) { ++inner; });
        TDialog().showError();
    }
    TDialog().showWarning();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

}  // namespace
