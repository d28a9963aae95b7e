// The clarity rows: weight boxes follow their check box, default buttons.
#include "mainform_fixture.h"

TEST_F(MainFormTest, ClarityStateEnablesOnlyItsOwnTabsWeights) {
    MainForm& f = makeForm();
    struct Tab {
        QCheckBox* check;
        QDoubleSpinBox* alpha;
        QDoubleSpinBox* beta;
    };
    const Tab single{f.chk_onepicconv_clarity, f.spb_onepicconv_sharpen_alpha, f.spb_onepicconv_sharpen_beta};
    const Tab batch{f.chk_batchpicconv_clarity, f.spb_batchpicconv_sharpen_alpha, f.spb_batchpicconv_sharpen_beta};
    // Each tab gets one pass as the active tab while the other tab's check box is never touched.
    // The other tab's boxes must therefore stay disabled during that pass. After the first pass,
    // the single tab has ended unchecked, so it is disabled again for the second pass.
    for (const auto& [tab, other] : {std::pair{single, batch}, std::pair{batch, single}}) {
        // Tristate lets the loop reach PartiallyChecked, which must disable the weights just as
        // Unchecked does, because only Qt::Checked enables them.
        tab.check->setTristate(true);
        // Checked appears twice so that returning from the partial state is seen to enable the
        // boxes again.
        for (Qt::CheckState state : {Qt::Checked, Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked}) {
            if (state == Qt::Unchecked) {
                // The value is set while the tab is still checked, so the check after the loop
                // shows that unchecking keeps it.
                tab.alpha->setValue(1.8);
            }
            tab.check->setCheckState(state);
            const std::string what = tab.check->objectName().toStdString() + " state " + std::to_string(state);
            EXPECT_EQ(tab.alpha->isEnabled(), state == Qt::Checked) << what;
            EXPECT_EQ(tab.beta->isEnabled(), state == Qt::Checked) << what;
            EXPECT_FALSE(other.alpha->isEnabled()) << what;
            EXPECT_FALSE(other.beta->isEnabled()) << what;
        }
        EXPECT_DOUBLE_EQ(tab.alpha->value(), 1.8) << "unchecking keeps the values";
    }
}

TEST_F(MainFormTest, DefaultButtonsRestoreTheirOwnTabsWeights) {
    MainForm& f = makeForm();
    // Both tabs get the same non-default weights, so each default button can be seen changing only
    // its own tab.
    for (QDoubleSpinBox* box : {f.spb_onepicconv_sharpen_alpha, f.spb_batchpicconv_sharpen_alpha}) {
        box->setValue(1.2);
    }
    for (QDoubleSpinBox* box : {f.spb_onepicconv_sharpen_beta, f.spb_batchpicconv_sharpen_beta}) {
        box->setValue(-0.9);
    }
    f.btn_onepicconv_clarity_defval->click();
    // The defaults restored are 1.5 for alpha and -0.5 for beta.
    EXPECT_DOUBLE_EQ(f.spb_onepicconv_sharpen_alpha->value(), 1.5);
    EXPECT_DOUBLE_EQ(f.spb_onepicconv_sharpen_beta->value(), -0.5);
    EXPECT_DOUBLE_EQ(f.spb_batchpicconv_sharpen_alpha->value(), 1.2);
    EXPECT_DOUBLE_EQ(f.spb_batchpicconv_sharpen_beta->value(), -0.9);

    f.btn_batchpicconv_clarity_defval->click();
    EXPECT_DOUBLE_EQ(f.spb_batchpicconv_sharpen_alpha->value(), 1.5);
    EXPECT_DOUBLE_EQ(f.spb_batchpicconv_sharpen_beta->value(), -0.5);
    EXPECT_FALSE(f.spb_batchpicconv_sharpen_alpha->isEnabled()) << "the setter leaves the enabled state alone";
}
