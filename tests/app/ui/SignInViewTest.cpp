// The sign-in form, the reset sheet and the devices sheet on the real QML, offscreen, driven by
// objectName like a user; with screenshots in light and dark.

#include "ScriptedServer.h"
#include "ViewDriver.h"

#include "app/AppLinks.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Each test picks its appearance before the window's engine reads it.
class SignInViewTest : public ::testing::Test {
protected:
    // The fake server each test scripts. A route maps "METHOD path" to a list of replies that
    // answer successive requests in turn, as the two-reply routes further down rely on. Its
    // environment is what the harness is built from.
    ScriptedServer server;
    // Held by pointer so open() can build the harness only after the environment variables are
    // set, and TearDown can destroy it before they are cleared.
    std::unique_ptr<AppHarness> app;
    // Owned by the harness in app. It is null until open() runs and is replaced by each later
    // open().
    QQuickWindow* window = nullptr;

    // Both variables are set before the harness is constructed, because the window's engine reads
    // them when it starts. A later call assigns a new harness to app, which destroys the previous
    // one first.
    void open(bool dark = false) {
        qputenv("QUILM_APPEARANCE", dark ? "dark" : "light");
        qputenv("QUILM_REDUCE_MOTION", "1");
        app = std::make_unique<AppHarness>(server.environment);
        window = app->openWindow();
        ASSERT_NE(window, nullptr);
        // The submit button showing marks the sign-in form as loaded; every test starts from here.
        ASSERT_TRUE(ViewDriver(window).waitShows("submit"));
    }
    // The form filled in and its reset sheet open, with the server ready to send a code.
    void openResetSheet() {
        // An ASSERT inside a helper only returns from the helper, so the wrapper is what stops the
        // calling test when open() fails.
        ASSERT_NO_FATAL_FAILURE(open());
        ViewDriver ui(window);
        ASSERT_TRUE(ui.type("email", "ann@example.com"));
        ASSERT_TRUE(ui.click("forgot-password"));
        QObject* sheet = AppHarness::findObject(window, "forgotPasswordSheet");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(AppHarness::waitFor([&] { return sheet->property("opened").toBool(); }));
        // The route is set only after the sheet is open, so the next reset-submit is answered with
        // success and the sheet moves on to its code step.
        server.routes["POST /v1/password/forgot"] = {ScriptedTransport::json(200, "{}")};
    }
    void TearDown() override {
        // The window goes first, while the appearance variables it started with are still set.
        // Unsetting them afterwards keeps one test's appearance from leaking into the next.
        app.reset();
        qunsetenv("QUILM_APPEARANCE");
        qunsetenv("QUILM_REDUCE_MOTION");
    }
};

// The form has two modes. Sign-in mode is the start; create-account mode comes after the server
// answers that the e-mail has no account.
TEST_F(SignInViewTest, ShowsTheIdentifiersOfEachMode) {
    ASSERT_NO_FATAL_FAILURE(open());
    ViewDriver ui(window);
    struct Mode {
        const char* name;
        QStringList shown, hidden;
    };
    const Mode signIn{
        "sign-in",
        {"email", "password", "submit", "forgot-password"},
        {"no-account", "sign-in-problem", "different-email", "consent", "sign-in-notice"}};
    const Mode create{"create-account",
                      {"email", "password", "submit", "no-account", "different-email", "consent"},
                      {"forgot-password", "sign-in-problem", "sign-in-notice"}};
    // Checks every name in both lists, so a widget that wrongly shows or stays hidden in a mode
    // fails here.
    const auto expectMode = [&](const Mode& mode) {
        // Labels each failure with the mode being checked, since expectMode runs twice for
        // sign-in.
        SCOPED_TRACE(mode.name);
        for (const QString& name : mode.shown)
            EXPECT_TRUE(ui.shows(name)) << name.toStdString();
        for (const QString& name : mode.hidden)
            EXPECT_FALSE(ui.shows(name)) << name.toStdString();
    };
    expectMode(signIn);

    // A 404 with no_account is the answer that turns the form into create-account mode.
    server.routes["POST /v1/enter"] = {ScriptedServer::error(404, "no_account")};
    ASSERT_TRUE(ui.type("email", " Ann@Example.com"));
    // "short" has 5 characters. The first submit still reaches the server, but once the form is in
    // create-account mode it is held back locally.
    ASSERT_TRUE(ui.type("password", "short"));
    ASSERT_TRUE(ui.click("submit"));
    ASSERT_TRUE(ui.waitShows("no-account"));
    expectMode(create);
    EXPECT_EQ(ui.text("no-account"), "No account for ann@example.com yet.");
    EXPECT_TRUE(ui.text("consent").contains(termsURL().toString()));
    EXPECT_TRUE(ui.text("consent").contains(privacyURL().toString()));
    EXPECT_EQ(ui.item("password")->property("placeholderText").toString(),
              "Password, at least 8 characters");

    // Return in the password field submits: too short to create an account.
    ui.pressKey(Qt::Key_Return);
    EXPECT_EQ(ui.text("sign-in-problem"), "Use at least 8 characters for the password.");
    // Still one request: the too-short password never left the app.
    EXPECT_EQ(server.transport->requests().size(), 1u);
    AppHarness::screenshot(window, "sign-in-create-account");

    // Going back clears the e-mail and puts the keyboard in it, ready for another address.
    ASSERT_TRUE(ui.click("different-email"));
    expectMode(signIn);
    EXPECT_EQ(ui.text("email"), "");
    EXPECT_TRUE(ui.item("email")->hasActiveFocus());
}

TEST_F(SignInViewTest, TheButtonWaitsForBothFields) {
    ASSERT_NO_FATAL_FAILURE(open());
    ViewDriver ui(window);
    QQuickItem* submit = ui.item("submit");
    // The point is half way across the button and 10 pixels below its top edge, so it lies on the
    // button rather than on its rounded ends.
    const QPoint overButton = submit->mapToScene(QPointF(submit->width() / 2, 10)).toPoint();
    const auto hover = [&](QPoint at) {
        QTest::mouseMove(window, at);
        // Processing events lets the hover handlers run before the glyph is read.
        QCoreApplication::processEvents();
    };
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_DOUBLE_EQ(submit->opacity(), 0.45);
    hover(overButton);
    // "." is the resting glyph. The string "\\|/" in C++ is the three characters \|/, the sprouted
    // glyph shown on hover once the button is enabled.
    EXPECT_EQ(ui.text("seed-button-glyph"), ".") << "a disabled button does not sprout";
    ASSERT_TRUE(ui.type("email", "ann@example.com"));
    EXPECT_FALSE(submit->isEnabled());
    ASSERT_TRUE(ui.type("password", "secret"));
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_DOUBLE_EQ(submit->opacity(), 1.0);
    hover(overButton);
    EXPECT_EQ(ui.text("seed-button-glyph"), "\\|/");
    // This point is near the window's bottom-left corner, away from the button, so the hover ends
    // and the glyph falls back.
    hover(QPoint(5, window->height() - 5));
    EXPECT_EQ(ui.text("seed-button-glyph"), ".");

    // Return in the e-mail field moves on to the password.
    ui.click("email");
    ui.pressKey(Qt::Key_Return);
    EXPECT_TRUE(ui.item("password")->hasActiveFocus());
    // Return in the e-mail field only moved focus; nothing was sent.
    EXPECT_TRUE(server.transport->requests().empty());

    // While the request runs the button shows its working words and takes no second press.
    server.routes["POST /v1/enter"] = {ScriptedServer::hang()};
    ui.click("submit");
    EXPECT_EQ(ui.text("seed-button-words"), "Signing in");
    EXPECT_DOUBLE_EQ(submit->opacity(), 1.0);
    ui.click("submit");
    // The second click, made while the first request is still open, sent nothing.
    EXPECT_EQ(server.transport->requests().size(), 1u);
    server.transport->releaseHung();
    ASSERT_TRUE(ui.waitShows("sign-in-problem"));
    // Released, the hung request ends as a failure that shows the offline text, and both fields
    // keep what was typed.
    EXPECT_EQ(ui.text("sign-in-problem"), ScriptedServer::offlineText);
    EXPECT_EQ(ui.text("email"), "ann@example.com");
    EXPECT_EQ(ui.text("password"), "secret");
}

TEST_F(SignInViewTest, TheResetSheetWalksThroughItsSteps) {
    ASSERT_NO_FATAL_FAILURE(open());
    ViewDriver ui(window);
    ASSERT_TRUE(ui.type("email", "ann@example.com"));
    ASSERT_TRUE(ui.type("password", "forgotten"));
    ASSERT_TRUE(ui.click("forgot-password"));
    QObject* sheet = AppHarness::findObject(window, "forgotPasswordSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(AppHarness::waitFor([&] { return sheet->property("opened").toBool(); }));
    // The sheet starts with the address already typed into the form.
    EXPECT_EQ(ui.text("reset-email"), "ann@example.com");
    EXPECT_FALSE(ui.shows("reset-code"));
    EXPECT_FALSE(ui.shows("reset-footnote"));
    AppHarness::screenshot(window, "reset-sheet-email");

    server.routes["POST /v1/password/forgot"] = {ScriptedTransport::json(200, "{}")};
    ASSERT_TRUE(ui.click("reset-submit"));
    ASSERT_TRUE(ui.waitShows("reset-code"));
    EXPECT_FALSE(ui.shows("reset-email"));
    EXPECT_TRUE(ui.shows("reset-footnote"));
    EXPECT_EQ(ui.text("reset-message"),
              "If that email has an account, a code is on its way. It works for 30 minutes.");
    ASSERT_TRUE(ui.type("reset-code", "123456"));
    // "1234567" has 7 characters, one short of the 8 needed, so the button stays disabled. At
    // "12345678" it enables.
    ASSERT_TRUE(ui.type("reset-password", "1234567"));
    EXPECT_FALSE(ui.item("reset-submit")->isEnabled());
    ASSERT_TRUE(ui.type("reset-password", "12345678"));
    EXPECT_TRUE(ui.item("reset-submit")->isEnabled());
    AppHarness::screenshot(window, "reset-sheet-code");

    // A 400 invalid_token reply from the reset endpoint is shown as an expired or already used
    // code.
    server.routes["POST /v1/password/reset"] = {ScriptedServer::error(400, "invalid_token")};
    ASSERT_TRUE(ui.click("reset-submit"));
    ASSERT_TRUE(ui.waitShows("reset-problem"));
    EXPECT_EQ(ui.text("reset-problem"),
              "That code has expired or was already used. Ask for a new one.");

    server.routes["POST /v1/password/reset"] = {ScriptedTransport::json(200, "{}")};
    ASSERT_TRUE(ui.click("reset-submit"));
    // A successful reset closes the sheet and returns to the form with a notice and an emptied
    // password field.
    ASSERT_TRUE(AppHarness::waitFor([&] { return !sheet->property("visible").toBool(); }));
    ASSERT_TRUE(ui.waitShows("sign-in-notice"));
    EXPECT_EQ(ui.text("sign-in-notice"), "Password saved. Sign in with your new password.");
    EXPECT_EQ(ui.text("password"), "");

    // Each opening starts again at the e-mail step; Cancel closes it.
    ASSERT_TRUE(ui.click("forgot-password"));
    ASSERT_TRUE(AppHarness::waitFor([&] { return sheet->property("opened").toBool(); }));
    EXPECT_TRUE(ui.shows("reset-email"));
    EXPECT_FALSE(ui.shows("reset-code"));
    ASSERT_TRUE(ui.click("reset-cancel"));
    EXPECT_TRUE(AppHarness::waitFor([&] { return !sheet->property("visible").toBool(); }));
}

// Points at the capture list only while PasswordsNeverReachALog runs. While it is null,
// keepLogLine drops each line.
QStringList* everyLogLine = nullptr;
// Lines come from every thread that logs: the window's start parses its fonts on one of its own.
QMutex everyLogLineLock;

// Installed as the Qt message handler and may run on any thread. The lock guards both the pointer
// and the list's append.
void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker locker(&everyLogLineLock);
    if (everyLogLine)
        everyLogLine->append(message);
}

// Nothing typed into a password field shows up in any log line, debug lines of every category
// included, whether the sign-in fails, the keychain refuses or a reset fails.
TEST_F(SignInViewTest, PasswordsNeverReachALog) {
    QStringList lines;
    everyLogLine = &lines;
    // Debug output of every category is switched on, so any debug line that might carry a password
    // is caught too.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // Installed before open(), so lines logged while the window starts are captured as well. The
    // handler it replaces is kept to be restored.
    const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
    {
        ASSERT_NO_FATAL_FAILURE(open());
        ViewDriver ui(window);
        // The first submit gets 401 and the second a full sign-in, so both a failed and a
        // successful attempt run.
        server.routes["POST /v1/enter"] = {
            ScriptedServer::error(401, "invalid_credentials"),
            ScriptedTransport::json(200, ScriptedServer::signedInJSON)};
        ASSERT_TRUE(ui.type("email", "ann@example.com"));
        ASSERT_TRUE(ui.type("password", "wrong-Secret-1"));
        ASSERT_TRUE(ui.click("submit"));
        ASSERT_TRUE(ui.waitShows("sign-in-problem"));
        // With saves refused, the successful sign-in reports "Signed in, but…" and logs the
        // keychain failure that the check after the block looks for.
        server.keychain().failSaves = true;
        ASSERT_TRUE(ui.type("password", "right-Secret-2"));
        ASSERT_TRUE(ui.click("submit"));
        ASSERT_TRUE(AppHarness::waitFor(
            [&] { return ui.text("sign-in-problem").startsWith("Signed in, but"); }));
        server.routes["POST /v1/password/forgot"] = {ScriptedTransport::json(200, "{}")};
        server.routes["POST /v1/password/reset"] = {ScriptedServer::error(400, "invalid_token")};
        ASSERT_TRUE(ui.click("forgot-password"));
        // Sends the forgot request, answered with 200, which moves the sheet to its code step.
        ASSERT_TRUE(ui.click("reset-submit"));
        ASSERT_TRUE(ui.waitShows("reset-code"));
        // Every secret typed contains "Secret-", so a single filter on that text finds a leak of
        // any of them.
        ASSERT_TRUE(ui.type("reset-code", "code-Secret-3"));
        ASSERT_TRUE(ui.type("reset-password", "new-Secret-4"));
        ASSERT_TRUE(ui.click("reset-submit"));
        ASSERT_TRUE(ui.waitShows("reset-problem"));
    }
    // The old handler and the default rules are restored before the pointer is cleared under the
    // lock. No thread appends to lines after this point.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    {
        QMutexLocker locker(&everyLogLineLock);
        everyLogLine = nullptr;
    }
    // Proves the handler saw the app's own logging. Without this, an empty capture would pass the
    // next check for no reason.
    EXPECT_FALSE(lines.filter("Keychain save failed").isEmpty()) << "the capture saw the log";
    EXPECT_TRUE(lines.filter("Secret-").isEmpty())
        << lines.filter("Secret-").join("\n").toStdString();
}

// The form as a person first meets it, an e-mail and password typed, in both appearances.
// QUILM_SIGNIN_PICTURE names a further copy of the light picture (scripts/screenshot-signin).
TEST_F(SignInViewTest, Pictures) {
    // Each pass opens a fresh window, since the appearance is read only when the engine starts.
    for (bool dark : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(open(dark));
        ViewDriver ui(window);
        ASSERT_TRUE(ui.type("email", "ann@example.com"));
        ASSERT_TRUE(ui.type("password", "correct horse"));
        ui.item("password")->setFocus(false); // no caret in the picture
        const QString path =
            AppHarness::screenshot(window, dark ? "sign-in-dark" : "sign-in-light");
        const QString picture = qEnvironmentVariable("QUILM_SIGNIN_PICTURE");
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        if (!dark && !picture.isEmpty()) {
            QFile::remove(picture);
            EXPECT_TRUE(QFile::copy(path, picture)) << picture.toStdString();
        }
    }
}

// The parameter is the dark appearance. With no fixture, the test sets and clears the environment
// variable and the locale itself.
class DevicesSheetTest : public ::testing::TestWithParam<bool> {};

TEST_P(DevicesSheetTest, ListsAndRevokes) {
    const bool dark = GetParam();
    qputenv("QUILM_APPEARANCE", dark ? "dark" : "light");
    // Fixes the locale so formatted text in the screenshots does not depend on the machine running
    // the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ScriptedServer server;
    // Stored credentials make the app start signed in, so the devices sheet can be opened.
    server.environment.credentialStore = std::make_shared<MemoryCredentialStore>(
        Credentials{QUrl("http://quilm.test"), "tok", std::string("acct-1")});
    server.routes["GET /v1/me"] = {ScriptedServer::error(503, "down")};
    // k1 is the current session and shows no revoke button. k2 is another session that can be
    // revoked. k3 is an api token, which puts up the API tokens section.
    const std::string linux =
        R"({"id":"k1","name":"Linux","kind":"session","createdAt":"c","current":true,)"
        R"("lastUsedAt":"2026-12-15T12:00:00.000Z"})";
    const std::string mac = R"({"id":"k2","name":"MacBook Air","kind":"session","createdAt":"c",)"
                            R"("lastUsedAt":"2026-11-02T08:00:00.000Z"})";
    const std::string agent = R"({"id":"k3","name":"Backup script","kind":"api","createdAt":"c"})";
    // The second listing, without k3, answers the reload after the revoke.
    server.routes["GET /v1/tokens"] = {
        ScriptedTransport::json(200, R"({"tokens":[)" + linux + "," + mac + "," + agent + "]}"),
        ScriptedTransport::json(200, R"({"tokens":[)" + linux + "," + mac + "]}")};
    server.routes["DELETE /v1/tokens/k3"] = {ScriptedTransport::reply(204)};

    AppHarness app(server.environment);
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    QObject* sheet = openDevicesSheet(app.app(), window);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ui.waitShows("device-k3"));
    EXPECT_FALSE(ui.shows("devices-spinner"));
    EXPECT_FALSE(ui.shows("revoke-k1"));
    EXPECT_TRUE(ui.shows("revoke-k2"));
    EXPECT_TRUE(ui.shows("api-tokens-section"));
    QTest::qWait(300); // the sheet's opening transition
    AppHarness::screenshot(window, dark ? "devices-sheet-dark" : "devices-sheet-light");

    ASSERT_TRUE(ui.click("revoke-k3"));
    // After the revoke, k3's row goes, and the API tokens section hides because no api token is
    // left.
    EXPECT_TRUE(AppHarness::waitFor([&] { return !ui.shows("device-k3"); }));
    EXPECT_FALSE(ui.shows("api-tokens-section"));
    EXPECT_TRUE(ui.shows("device-k2"));
    // Restored here by hand, because this test has no TearDown.
    QLocale::setDefault(QLocale::c());
    qunsetenv("QUILM_APPEARANCE");
}

// Runs the devices test once in light and once in dark.
INSTANTIATE_TEST_SUITE_P(Appearance, DevicesSheetTest, ::testing::Values(false, true));

// The seed button reacts on its capsule only: hovering or clicking the corners outside its round
// ends neither sprouts the seed nor signs in.
TEST_F(SignInViewTest, TheSeedButtonIgnoresItsCorners) {
    ASSERT_NO_FATAL_FAILURE(open());
    ViewDriver ui(window);
    ASSERT_TRUE(ui.type("email", "ann@example.com"));
    ASSERT_TRUE(ui.type("password", "secret"));
    QQuickItem* submit = ui.item("submit");
    ASSERT_TRUE(submit->isEnabled());
    const qreal w = submit->width();
    const qreal h = submit->height();
    const auto at = [&](qreal x, qreal y) { return submit->mapToScene(QPointF(x, y)).toPoint(); };
    // Each point is 2 to 3 pixels inside a corner of the button's box: within its bounds but
    // outside the rounded ends.
    for (const QPoint corner : {at(2, 2), at(w - 3, 2), at(2, h - 3), at(w - 3, h - 3)}) {
        // Moving 30 pixels above the button first makes each corner a fresh entry, not a move from
        // the previous corner.
        QTest::mouseMove(window, at(w / 2, -30));
        QTest::mouseMove(window, corner);
        QCoreApplication::processEvents();
        EXPECT_EQ(ui.text("seed-button-glyph"), ".") << corner.x() << "," << corner.y();
        QTest::mouseClick(window, Qt::LeftButton, {}, corner);
        QTest::qWait(20);
        // A click on a corner sent no sign-in request.
        EXPECT_TRUE(server.transport->requests().empty()) << corner.x() << "," << corner.y();
    }
    // (h/2, h/2) is the centre of the left end's circle. With h = 40 that is (20, 20), inside the
    // capsule.
    QTest::mouseMove(window, at(h / 2, h / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.text("seed-button-glyph"), "\\|/") << "the round end itself counts";
}

// Return is the reset sheet's default action: from whichever field the keyboard is in, at either
// step, it sends the request the button would.
TEST_F(SignInViewTest, ReturnInAnyResetFieldSubmits) {
    ASSERT_NO_FATAL_FAILURE(openResetSheet());
    ViewDriver ui(window);
    // Return in the e-mail field sends the forgot request, which openResetSheet answered with 200,
    // and moves the sheet to its code step.
    ASSERT_TRUE(ui.click("reset-email"));
    ui.pressKey(Qt::Key_Return);
    ASSERT_TRUE(ui.waitShows("reset-code"));

    // The password is filled to the 8-character minimum once, so the submit action is enabled for
    // every case below.
    ASSERT_TRUE(ui.type("reset-password", "12345678"));
    struct Case {
        const char* field;
        Qt::Key key;
    };
    // The keypad's Enter is checked as well as Return.
    for (const Case& c : {Case{"reset-code", Qt::Key_Return}, Case{"reset-code", Qt::Key_Enter},
                          Case{"reset-password", Qt::Key_Return}}) {
        const std::size_t before = server.transport->requests().size();
        // The route is refilled each round, so every press is answered with invalid_token.
        server.routes["POST /v1/password/reset"] = {ScriptedServer::error(400, "invalid_token")};
        // The field is typed again, with a value valid for that field, so the keyboard is in it
        // when the key is pressed.
        ASSERT_TRUE(ui.type(c.field, c.field == std::string("reset-code") ? "123456" : "12345678"));
        ui.pressKey(c.key);
        // Exactly one new request, the one the button would send.
        EXPECT_TRUE(AppHarness::waitFor([&] {
            return server.transport->requests().size() == before + 1;
        })) << c.field
            << " " << c.key;
        ASSERT_TRUE(ui.waitShows("reset-problem"));
    }
}

// Return submits the form from anywhere but a focused button, which it presses instead.
TEST_F(SignInViewTest, ReturnOnTheForgottenPasswordLinkOpensTheSheetAlone) {
    ASSERT_NO_FATAL_FAILURE(open());
    ViewDriver ui(window);
    ASSERT_TRUE(ui.type("email", "ann@example.com"));
    ASSERT_TRUE(ui.type("password", "a long password"));
    ASSERT_TRUE(ui.item("forgot-password"));
    // Focus reaches the link as if by Tab, which is how a keyboard user would land on it.
    ui.item("forgot-password")->forceActiveFocus(Qt::TabFocusReason);
    // A hung reply would keep any sign-in request pending, where the request count below would
    // still see it.
    server.routes["POST /v1/enter"] = {ScriptedServer::hang()};
    ui.pressKey(Qt::Key_Return);
    QObject* sheet = AppHarness::findObject(window, "forgotPasswordSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(AppHarness::waitFor([&] { return sheet->property("opened").toBool(); }));
    EXPECT_TRUE(server.transport->requests().empty()) << "the form was not sent";
}

// In a window too short for the whole sheet, the sheet stays inside the window and its content
// scrolls, so the button and the footnote can be reached.
TEST_F(SignInViewTest, TheResetSheetScrollsInAShortWindow) {
    ASSERT_NO_FATAL_FAILURE(openResetSheet());
    ViewDriver ui(window);
    // The code step is the sheet's tallest content, with the footnote under the button.
    ASSERT_TRUE(ui.click("reset-submit"));
    ASSERT_TRUE(ui.waitShows("reset-footnote"));
    for (const int height : {400, 330}) {
        window->resize(window->width(), height);
        // Gives the layout time to follow the new window height.
        QTest::qWait(100);
        QQuickItem* scroller = ui.item("reset-scroller");
        ASSERT_NE(scroller, nullptr);
        const QRectF box =
            scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        // The scroller's box must fit within the window's height at both sizes.
        EXPECT_LE(box.bottom(), height) << height;
        EXPECT_GE(box.top(), 0) << height;
        // Wheel down to the end of the sheet.
        for (int i = 0; i < 20; ++i) {
            // An angle delta of -120 is one wheel notch downwards. Twenty notches are sent to
            // reach the end of the content.
            QWheelEvent wheel(box.center(), window->mapToGlobal(box.center()), {}, {0, -120},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &wheel);
        }
        // Waits for the scrolling to settle before the screenshot and the position checks.
        QTest::qWait(300);
        AppHarness::screenshot(window, QStringLiteral("reset-sheet-scrolled-%1").arg(height));
        for (const char* name : {"reset-submit", "reset-footnote"}) {
            QQuickItem* item = ui.item(name);
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // Both must lie wholly inside the scroller's visible box after scrolling.
            EXPECT_TRUE(box.contains(at)) << name << " at height " << height;
        }
    }
}

} // namespace
} // namespace quilm::test
