// The settings tab's save button.
#include "mainform_fixture.h"
#include "tlibrary/define.h"
#include "tlibrary/ini_file.h"

namespace {

// The file holds a comment line, an empty api key, a language and an ffmpeg section. The first
// test checks that saving changes only api and keeps the other keys readable with their old
// values.
const QByteArray kSystemIni = "# service settings\n[system]\napi =\nlanguage = zh_cn\n\n[ffmpeg]\nautopath = 0\n";

// The "<absent>" default lets a missing key be told apart from a key whose value is empty. So the
// later expectation of "" shows the key was written with an empty value.
std::string storedApi() { return tlibrary::readIni("system.ini", "system", "api", "<absent>"); }

}  // namespace

// The stored address is trimmed, and the form's two service URLs are rebuilt from it straight
// away, without a restart.
TEST_F(MainFormTest, SaveStoresTheTrimmedAddressAndUsesItAtOnce) {
    writeFile("system.ini", kSystemIni);
    MainForm& f = makeForm();
    f.edt_config_api_url->setText("  http://new.example/root  ");
    f.btn_config_save->click();

    EXPECT_EQ(storedApi(), "http://new.example/root");
    EXPECT_EQ(tlibrary::readIni("system.ini", "system", "language"), "zh_cn");
    EXPECT_EQ(tlibrary::readIni("system.ini", "ffmpeg", "autopath"), "0");
    // The field still shows the spaces that were typed; only the stored and used value is trimmed.
    EXPECT_EQ(f.edt_config_api_url->text(), "  http://new.example/root  ");
    EXPECT_EQ(f.api_url_imagehd, "http://new.example/root/api/imagephd/");
    EXPECT_EQ(f.api_url_gettoken, "http://new.example/root/api/getcoken/");
    // boxes is the fixture's record of message boxes shown. Its texts are keys because no
    // translation is loaded in this work directory.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, "config_save_success");
    EXPECT_EQ(boxes[0].title, "mesbox_title_hint");
    EXPECT_EQ(boxes[0].buttonText, "mesbox_btn_ok");
}

TEST_F(MainFormTest, SavingAnEmptyAddressKeepsThisRunsAddresses) {
    writeFile("system.ini", "[system]\napi = http://old.example/\n");
    MainForm& f = makeForm();
    f.edt_config_api_url->setText("   ");
    f.btn_config_save->click();

    // The result is "" rather than "<absent>": the key stays in the file with an empty value.
    EXPECT_EQ(storedApi(), "");
    EXPECT_EQ(f.api_url_imagehd, "http://old.example/api/imagephd/");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "config_save_success");

    // The next start takes the built-in address and shows an empty field.
    MainForm& next = makeForm();
    EXPECT_EQ(next.edt_config_api_url->text(), "");
    EXPECT_EQ(next.api_url_gettoken, QString::fromStdString(tlibrary::API_DOMAIN) + "api/getcoken/");
}

// Three saves that must fail: no file, no [system] section, and an address with a lone percent
// sign. Each must show exactly one Critical box, leave the file byte for byte as it was, and keep
// the form's URLs.
TEST_F(MainFormTest, FailedSaveIsReportedAndChangesNothing) {
    struct Case {
        const char* what;
        QByteArray ini;  // empty: no file at all
        QString address;
    };
    const std::vector<Case> cases = {
        {"no system.ini", "", "http://new.example/"},
        {"no system section", "[ffmpeg]\nautopath = 1\n", "http://new.example/"},
        {"a lone percent sign", "[system]\napi = http://old.example/\n", "http://new.example/100%"},
    };
    for (const Case& c : cases) {
        // Removing first keeps one case's file from leaking into the next. For the first case the
        // file must not exist at all.
        QFile::remove(pathIn("system.ini"));
        if (!c.ini.isEmpty()) {
            writeFile("system.ini", c.ini);
        }
        // Clearing makes the count check below see only this case's box.
        boxes.clear();
        MainForm& f = makeForm();
        const QString imagehdBefore = f.api_url_imagehd;
        f.edt_config_api_url->setText(c.address);
        f.btn_config_save->click();

        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical) << c.what;
        EXPECT_EQ(boxes[0].text, "config_save_failed") << c.what;
        EXPECT_EQ(readFile("system.ini"), c.ini) << c.what;
        // Checked apart from the content check, so that a save that creates an empty file in the
        // no-file case also fails.
        EXPECT_EQ(QFile::exists(pathIn("system.ini")), !c.ini.isEmpty()) << c.what;
        EXPECT_EQ(f.api_url_imagehd, imagehdBefore) << c.what;
        // The button can still be pressed after a failed save.
        EXPECT_TRUE(f.btn_config_save->isEnabled()) << c.what;
    }
}
