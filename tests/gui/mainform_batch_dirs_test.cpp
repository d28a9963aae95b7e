// The batch tab's two directory dialogs.
#include "mainform_fixture.h"

// Each button is clicked twice. The first click gets a path from the dialog and the second gets an
// empty answer, as a cancelled dialog would give. The other directory field must stay as it was
// throughout.
TEST_F(MainFormTest, DirectoryDialogsFillTheirFieldAndCancelEmptiesIt) {
    MainForm& f = makeForm();
    struct Case {
        QToolButton* button;
        QLineEdit* field;
        QLineEdit* otherField;
    };
    // Each row pairs a button with the field it should fill and with the opposite directory field,
    // which that button must not change.
    const std::vector<Case> cases = {
        {f.btn_batchpicconv_selsrcpath, f.edt_batchpicconv_srcpath, f.edt_batchpicconv_tarpath},
        {f.btn_batchpicconv_seltarpath, f.edt_batchpicconv_tarpath, f.edt_batchpicconv_srcpath},
    };
    for (const Case& c : cases) {
        QString answer = "/pictures/in";
        int calls = 0;
        FileDialogs dialogs;
        // The lambda captures answer by reference, so clearing answer later makes the next click
        // see an empty result. The lambda also checks that the dialog is parented to the window,
        // has no start directory and shows directories only.
        dialogs.getExistingDirectory = [&](QWidget* parent, const QString& caption, const QString& dir,
                                           QFileDialog::Options options) {
            ++calls;
            EXPECT_EQ(parent, &f);
            EXPECT_EQ(caption, "choose_picture_directory");
            EXPECT_TRUE(dir.isEmpty());
            EXPECT_EQ(options, QFileDialog::Options(QFileDialog::ShowDirsOnly));
            return answer;
        };
        f.setFileDialogs(dialogs);
        c.otherField->setText("untouched");

        c.button->click();
        EXPECT_EQ(c.field->text(), "/pictures/in");
        answer.clear();
        c.button->click();
        EXPECT_TRUE(c.field->text().isEmpty());
        EXPECT_EQ(c.otherField->text(), "untouched");
        // A count of two proves that each click opens the dialog once.
        EXPECT_EQ(calls, 2);
    }
    EXPECT_TRUE(boxes.empty());
}
