// The single-picture road: validation, the conversion from the window, the
// token request and the result texts.
#include <QTest>

#include <nlohmann/json.hpp>

#include <functional>

#include "imaging/picture.h"
#include "mainform_fixture.h"
#include "support/loopback_server.h"
#include "support/refused_port.h"
#include "support/scratch_files.h"

using testsupport::LoopbackServer;
using testsupport::Reply;

// Adds helpers for the single-picture tab: writing a real picture, filling the three main fields,
// clicking Convert and waiting for the result box, and checking that the page has returned to
// idle.
class OnePicRoadTest : public MainFormTest {
protected:
    // A 40 x 30 RGB picture written as `name` in the working directory.
    QString makePicture(const QString& name, const std::string& format = "png") {
        const QString path = pathIn(name);
        // The bytes come from the imaging library's encoder. A format argument that differs from
        // the name's extension gives a file whose contents and name disagree.
        testsupport::writeBytes(path.toStdString(),
                                imaging::encodePicture(testsupport::patternPicture(40, 30, imaging::PixelMode::RGB), format));
        return path;
    }

    // Fills the tab for a conversion of `source` into `target` as `format`.
    void fillPage(const QString& source, const QString& format, const QString& target) {
        form->edt_onepicconv_srcpic->setText(source);
        form->cb_onepicconv_format->setCurrentText(format);
        form->edt_onepicconv_tarpic->setText(target);
    }

    // Clicks Convert and waits for the one box that ends the attempt.
    QString convertAndWaitForBox() {
        // The count is taken before the click, so only a box produced by this attempt ends the
        // wait. Boxes left over from an earlier step are ignored.
        const std::size_t before = boxes.size();
        form->btn_onepicconv_convert->click();
        // The worker reports through the event loop, so the wait has to keep processing events. It
        // stops after 60 seconds, and an empty text is then returned instead of the text of a
        // stale box.
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() > before; }, 60000));
        return boxes.size() > before ? boxes.back().text : QString();
    }

    void expectIdle() {
        EXPECT_TRUE(form->btn_onepicconv_convert->isEnabled());
        // Idle means the button is enabled again, its text is back to the start key and the
        // progress bar is hidden.
        EXPECT_EQ(form->btn_onepicconv_convert->text(), "step6_convert_start");
        EXPECT_TRUE(form->prb_onepic_convert->isHidden());
    }
};

TEST_F(OnePicRoadTest, ValidationStopsAtTheFirstFailingRule) {
    const QString picture = makePicture("in.png");
    // The contents are PNG, but the .gif name must be rejected on its extension alone.
    makePicture("in.gif", "png");
    QDir(workDir.path()).mkdir("folder.png");
    using Setup = std::function<void(MainForm&)>;
    // The rule index selects which custom dimensions count: 0 is width, 1 is height and 2 is both,
    // as the cases below show.
    const auto customSize = [](MainForm& f, int rule, int width, int height) {
        f.rb_onepicconv_tar_customsize->setChecked(true);
        f.spb_onepicconv_tar_sizeratio->setCurrentIndex(rule);
        f.spb_onepicconv_tar_width->setValue(width);
        f.spb_onepicconv_tar_height->setValue(height);
    };
    struct Case {
        const char* name;
        Setup setup;
        QString message;
        std::function<QWidget*(MainForm&)> focus;  // null: the focus stays
    };
    // The cases follow the order of the checks, and each setup satisfies every earlier rule so
    // that only the intended rule fails. With rule 1, for example, a width of 500 and a height of
    // 0 fail on the height, not on the width.
    const std::vector<Case> cases = {
        {"blank source, no format", [](MainForm& f) { f.edt_onepicconv_srcpic->setText("   "); },
         "select_local_net_picture", [](MainForm& f) { return f.edt_onepicconv_srcpic; }},
        {"web source, no format", [](MainForm& f) { f.edt_onepicconv_srcpic->setText("https://example.com/a.png"); },
         "choose_convert_format", [](MainForm& f) { return f.cb_onepicconv_format; }},
        {"unsupported extension", [&](MainForm& f) { f.edt_onepicconv_srcpic->setText(pathIn("in.gif")); f.cb_onepicconv_format->setCurrentIndex(3); },
         "source_picture_notsupport_placeholder", nullptr},
        {"directory", [&](MainForm& f) { f.edt_onepicconv_srcpic->setText(pathIn("folder.png")); f.cb_onepicconv_format->setCurrentIndex(3); },
         "convert_picture_invalid", nullptr},
        {"missing file", [&](MainForm& f) { f.edt_onepicconv_srcpic->setText(pathIn("gone.png")); f.cb_onepicconv_format->setCurrentIndex(3); },
         "convert_picture_invalid", nullptr},
        {"no target", [&](MainForm& f) { f.edt_onepicconv_srcpic->setText(picture); f.cb_onepicconv_format->setCurrentIndex(3); },
         "choose_converted_save_directory", nullptr},
        {"width rules, width 0", [&](MainForm& f) { f.edt_onepicconv_srcpic->setText(picture); f.cb_onepicconv_format->setCurrentIndex(3); f.edt_onepicconv_tarpic->setText(pathIn("o.png")); customSize(f, 0, 0, 0); },
         "picture_width_invalid", [](MainForm& f) { return f.spb_onepicconv_tar_width; }},
        {"both set, both 0", [&](MainForm& f) { f.edt_onepicconv_srcpic->setText(picture); f.cb_onepicconv_format->setCurrentIndex(3); f.edt_onepicconv_tarpic->setText(pathIn("o.png")); customSize(f, 2, 0, 0); },
         "picture_width_invalid", [](MainForm& f) { return f.spb_onepicconv_tar_width; }},
        {"height rules, height 0", [&](MainForm& f) { f.edt_onepicconv_srcpic->setText(picture); f.cb_onepicconv_format->setCurrentIndex(3); f.edt_onepicconv_tarpic->setText(pathIn("o.png")); customSize(f, 1, 500, 0); },
         "picture_height_invalid", [](MainForm& f) { return f.spb_onepicconv_tar_height; }},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // A fresh window is built for every case, so settings from one case cannot satisfy or
        // break a rule in the next.
        MainForm& f = makeForm();
        c.setup(f);
        // The focus is placed on an unrelated slider first. A rule that moves the focus can then
        // be told apart from one that leaves it alone.
        f.sld_onepicconv_tar_quality->setFocus();
        f.btn_onepicconv_convert->click();
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        // The expected text for an unsupported source is the message key followed directly by
        // every supported format name, with no separator.
        const QString expectedText = QString(c.message) == "source_picture_notsupport_placeholder"
                                         ? QString("source_picture_not_supportJPGJPEGPNGBMPWEBPICOTGATIFF")
                                         : c.message;
        EXPECT_EQ(boxes[0].text, expectedText) << c.name;
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical) << c.name;
        EXPECT_EQ(boxes[0].title, "mesbox_title_hint") << c.name;
        EXPECT_EQ(boxes[0].buttonText, "mesbox_btn_ok") << c.name;
        QWidget* focus = c.focus ? c.focus(f) : f.sld_onepicconv_tar_quality;
        EXPECT_EQ(f.focusWidget(), focus) << c.name;
        // Nothing started: the page is as it was.
        EXPECT_TRUE(f.btn_onepicconv_convert->isEnabled()) << c.name;
        // The button text here is its untranslated object key, so a window that never started a
        // conversion still has its initial label.
        EXPECT_EQ(f.btn_onepicconv_convert->text(), "btn_onepicconv_convert") << c.name;
        EXPECT_TRUE(f.prb_onepic_convert->isHidden()) << c.name;
    }
}

TEST_F(OnePicRoadTest, RecordOfTheChecks) {
    MainForm& f = makeForm();
    const QString picture = makePicture("Photo.JPG", "jpeg");

    // Blanks around the source and target must be trimmed from the record. The query string stays
    // in the web address.
    fillPage("  https://example.com/dir/pic.webp?size=2  ", "PNG", " " + pathIn("out.png") + " ");
    auto [ok, web] = f.checkOnePicConvConvert();
    ASSERT_TRUE(ok);
    // The record expected when nothing is set: no token is held, so token is an empty monostate.
    // The source format is everything after the last dot, here webp?size=2. Without resizing and
    // clarity, the size and weight fields are zero, and quality is taken from the slider at its
    // default of 100.
    const tlibrary::ConvertParams expected{
        {"machine_code", std::string(kTestMachineCode)}, {"token", std::monostate{}},
        {"srcpic", std::string("https://example.com/dir/pic.webp?size=2")},
        {"tarpic", pathIn("out.png").toStdString()}, {"tarformat", std::string("PNG")},
        {"srcformat", std::string("webp?size=2")},
        {"isremote", true}, {"isresize", false}, {"isdeblur", false}, {"ishd", false}, {"issharpen", false},
        {"size_ratio", std::int64_t{0}}, {"size_w", std::int64_t{0}}, {"size_h", std::int64_t{0}},
        {"quality", std::int64_t{100}}, {"sharpen_alpha", std::int64_t{0}}, {"sharpen_beta", std::int64_t{0}}};
    EXPECT_EQ(web, expected);

    // Keep size: the boxes' values are not taken.
    fillPage(picture, "BMP", pathIn("out.bmp"));
    // The record must ignore this width, because the keep-size mode is still selected.
    f.spb_onepicconv_tar_width->setValue(640);
    auto [ok2, local] = f.checkOnePicConvConvert();
    ASSERT_TRUE(ok2);
    EXPECT_FALSE(local.getBool("isremote"));
    // The local source's uppercase JPG extension is passed on as it stands.
    EXPECT_EQ(local.getString("srcformat"), "JPG");
    EXPECT_FALSE(local.getBool("isresize"));
    EXPECT_EQ(local.getInt("size_w"), 0);

    // Height rules: a width of 0 is fine; clarity takes the weights.
    f.rb_onepicconv_tar_customsize->setChecked(true);
    f.spb_onepicconv_tar_sizeratio->setCurrentIndex(1);
    f.spb_onepicconv_tar_width->setValue(0);
    f.spb_onepicconv_tar_height->setValue(200);
    f.sld_onepicconv_tar_quality->setValue(55);
    f.chk_onepicconv_clarity->setChecked(true);
    f.spb_onepicconv_sharpen_alpha->setValue(2.0);
    // A held token goes into the record as a string instead of the monostate.
    f.token = QString("held");
    auto [ok3, sized] = f.checkOnePicConvConvert();
    ASSERT_TRUE(ok3);
    EXPECT_TRUE(sized.getBool("isresize"));
    EXPECT_EQ(sized.getInt("size_ratio"), 1);
    EXPECT_EQ(sized.getInt("size_w"), 0);
    EXPECT_EQ(sized.getInt("size_h"), 200);
    EXPECT_EQ(sized.getInt("quality"), 55);
    // One clarity check turns on all three flags: deblur, HD and sharpen.
    EXPECT_TRUE(sized.getBool("isdeblur") && sized.getBool("ishd") && sized.getBool("issharpen"));
    EXPECT_DOUBLE_EQ(sized.getDouble("sharpen_alpha"), 2.0);
    // Beta was never changed, so the record carries its default of -0.5.
    EXPECT_DOUBLE_EQ(sized.getDouble("sharpen_beta"), -0.5);
    EXPECT_EQ(sized.getString("token"), "held");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OnePicRoadTest, ConvertsAPictureAndReportsSuccess) {
    MainForm& f = makeForm();
    fillPage(makePicture("in.png"), "JPG", pathIn("out.jpg"));
    f.rb_onepicconv_tar_customsize->setChecked(true);
    f.spb_onepicconv_tar_sizeratio->setCurrentIndex(0);
    // The width rule with a width of 20 on a 40 x 30 picture gives 20 x 30 / 40 = 15 for the
    // height, which is checked on the written file below.
    f.spb_onepicconv_tar_width->setValue(20);

    f.btn_onepicconv_convert->click();
    // Converting: the worker reports through the event loop, so this state is seen.
    EXPECT_FALSE(f.btn_onepicconv_convert->isEnabled());
    EXPECT_EQ(f.btn_onepicconv_convert->text(), "converting");
    EXPECT_FALSE(f.prb_onepic_convert->isHidden());
    // The first click leaves the button disabled and the bar visible. Those states stay until the
    // worker's result arrives through the event loop and ends the attempt with a single box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 60000));

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, "convert_finish");
    expectIdle();
    const imaging::Picture out = imaging::openPicture(pathIn("out.jpg").toStdString());
    EXPECT_EQ(out.format, "jpeg");
    EXPECT_EQ(out.width, 20);
    EXPECT_EQ(out.height, 15);
}

TEST_F(OnePicRoadTest, FailedConversionShowsTheTextForItsCode) {
    MainForm& f = makeForm();
    // The file has a valid extension and exists, so it passes validation and fails only when it is
    // decoded. The result is reported as code 300.
    writeFile("broken.png", "not a picture at all");
    fillPage(pathIn("broken.png"), "PNG", pathIn("out.png"));
    EXPECT_EQ(convertAndWaitForBox(), "error_code 300");
    EXPECT_EQ(boxes.back().icon, QMessageBox::Critical);
    expectIdle();
    EXPECT_FALSE(QFile::exists(pathIn("out.png")));
    // No clarity was requested, so no token was ever fetched or kept.
    EXPECT_FALSE(f.token.has_value());
}

TEST_F(OnePicRoadTest, TokenRequestOutcomes) {
    struct Case {
        const char* name;
        Reply tokenReply;
        QString box;
        bool converts;  // whether the HD request is made
    };
    // A status sent as a string ends the attempt with that code's text, and a non-2xx HTTP status
    // maps to 302. A body that is not JSON, or a status sent as a number, gives 333. A null token
    // gives code 100, even though the status itself was "100".
    const std::vector<Case> cases = {
        {"refused by status text", Reply::json({{"status", "403"}, {"token", "t"}}), "api_return_code_403", false},
        {"HTTP status", Reply::text(503, "busy"), "api_return_code_302", false},
        {"not JSON", Reply::text(200, "<html/>"), "error_code 333", false},
        {"numeric status", Reply::json({{"status", 100}, {"token", "t"}}), "error_code 333", false},
        {"null token", Reply::json({{"status", "100"}, {"token", nullptr}}), "error_code 100", false},
        // The token comes, the service then refuses the enlargement: the token is dropped.
        {"token, then HD refused", Reply::json({{"status", "100"}, {"token", "tok-9"}}), "api_return_code_403", true},
    };
    const QString picture = makePicture("in.png");
    for (const Case& c : cases) {
        boxes.clear();
        LoopbackServer server;
        server.route("POST", "/api/getcoken/", c.tokenReply);
        // The HD route always refuses with 403, so only the last case, which gets a token, reaches
        // it and ends on that refusal.
        server.route("POST", "/api/imagephd/", Reply::json({{"status", "403"}}));
        server.start();
        MainForm& f = makeForm();
        // The address must be set before Convert is clicked, because the clarity path sends its
        // requests to this base address.
        f.setApiUrl(QString::fromStdString(server.url("/")));
        fillPage(picture, "PNG", pathIn("out.png"));
        f.chk_onepicconv_clarity->setChecked(true);

        EXPECT_EQ(convertAndWaitForBox(), c.box) << c.name;
        EXPECT_EQ(boxes.size(), 1u) << c.name;
        expectIdle();
        // Every outcome leaves no token held, including a token that was received and then used
        // for a refused enlargement.
        EXPECT_FALSE(f.token.has_value()) << c.name;
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), c.converts ? 2u : 1u) << c.name;
        // The token request body carries only the machine code under the key mcode.
        EXPECT_EQ(nlohmann::json::parse(seen[0].body), nlohmann::json({{"mcode", kTestMachineCode}})) << c.name;
        if (c.converts) {
            const auto hd = nlohmann::json::parse(seen[1].body);
            // The HD request sends the received token as ctoken together with the machine code.
            EXPECT_EQ(hd["ctoken"], "tok-9");
            EXPECT_EQ(hd["mcode"], kTestMachineCode);
        }
        EXPECT_FALSE(QFile::exists(pathIn("out.png"))) << c.name;
    }
}

TEST_F(OnePicRoadTest, UnreachableTokenServiceAndHeldToken) {
    testsupport::RefusedPort refused;
    MainForm& f = makeForm();
    f.setApiUrl(QString::fromStdString(refused.url("/")));
    fillPage(makePicture("in.png"), "PNG", pathIn("out.png"));
    f.chk_onepicconv_clarity->setChecked(true);
    // A connection refused at the token service is reported with the same 302 text as a non-2xx
    // HTTP status.
    EXPECT_EQ(convertAndWaitForBox(), "api_return_code_302");
    expectIdle();

    // A held token, even an empty one, makes no request: the enlargement is asked at once.
    LoopbackServer server;
    server.route("POST", "/api/imagephd/", Reply::json({{"status", "402"}}));
    server.start();
    f.setApiUrl(QString::fromStdString(server.url("/")));
    // An empty string still counts as a held token, because it is the optional's presence, not its
    // contents, that skips the token request.
    f.token = QString("");
    EXPECT_EQ(convertAndWaitForBox(), "api_return_code_402");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/api/imagephd/");
    EXPECT_EQ(nlohmann::json::parse(server.requests()[0].body)["ctoken"], "");
    // The token survives a refused enlargement here, unlike the 403 case above, where the token
    // had just been fetched.
    EXPECT_EQ(f.token, QString(""));
}

TEST_F(OnePicRoadTest, StopWithoutErrorTextShowsNoBox) {
    MainForm& f = makeForm();
    f.prb_onepic_convert->show();
    f.btn_onepicconv_convert->setEnabled(false);
    // Both a null text and the default argument end the attempt silently. Either way the page
    // returns to idle.
    f.onepicConvertStop(302, QString());
    f.onepicConvertStop(302);
    EXPECT_TRUE(boxes.empty());
    expectIdle();
    f.onepicConvertStop(333, QString("Unknown error"));
    ASSERT_EQ(boxes.size(), 1u);
    // The box shows the text looked up for the code, not the text that was passed in.
    EXPECT_EQ(boxes[0].text, "error_code 333");
}

TEST_F(MainFormTest, ResultCodeTexts) {
    MainForm& f = makeForm();
    // Only 302, 402 to 406, 500 and 501 have their own keys. Every other code, including 0,
    // negative codes and 100, falls back to error_code followed by the number.
    const std::vector<std::pair<int, QString>> cases = {
        {302, "api_return_code_302"}, {402, "api_return_code_402"}, {403, "api_return_code_403"},
        {404, "api_return_code_404"}, {405, "api_return_code_405"}, {406, "api_return_code_406"},
        {500, "api_return_code_500"}, {501, "api_return_code_501"}, {407, "error_code 407"},
        {300, "error_code 300"},      {333, "error_code 333"},      {0, "error_code 0"},
        {-12, "error_code -12"},      {100, "error_code 100"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(f.apiReturnCodeText(code), text) << code;
}
