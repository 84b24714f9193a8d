// The password reset sheet and the devices sheet without a window: their steps and sections,
// what the server's answers and failures leave on screen, and requests that outlive a sheet.

#include "viewmodels/DevicesViewModel.h"
#include "viewmodels/ForgotPasswordViewModel.h"
#include "viewmodels/SignInViewModel.h"

#include "ScriptedServer.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

using Step = ForgotPasswordViewModel::Step;

class ResetSheetTest : public ::testing::Test {
protected:
    ScriptedServer server;
    // Built from server.environment, so server must stay declared above session and be constructed
    // first.
    Session session{server.environment};
    ForgotPasswordViewModel sheet;
    SignInViewModel form;

    void SetUp() override {
        sheet.setSession(&session);
        form.setSession(&session);
        // The sheet's passwordSaved signal is the only path by which a saved reset reaches the
        // form in these tests.
        QObject::connect(&sheet, &ForgotPasswordViewModel::passwordSaved, &form,
                         &SignInViewModel::passwordSaved);
        sheet.open("ann@example.com");
    }

    // The forgot request answers 200 with an empty object, and the sheet must move to the code
    // step. An ASSERT in this void helper ends only the helper, not the calling test.
    void toCodeStep() {
        server.routes["POST /v1/password/forgot"] = {ScriptedTransport::json(200, "{}")};
        sheet.submit();
        ScriptedServer::settle();
        ASSERT_EQ(sheet.step(), Step::CodeStep);
    }
};

// On the email step any non-empty email enables the button, even a single space. On the code step
// the button needs any code, even " ", and a password of at least 8 characters counted as seen.
// Seven e-plus-accent pairs are 14 UTF-16 units but 7 characters, so they stay disabled. Eight key
// emoji are 16 units and 8 characters, so they enable it.
TEST_F(ResetSheetTest, EnablesItsButtonByTheStepsRules) {
    struct Case {
        bool codeStep;
        QString email, code, password;
        bool enabled;
    } cases[] = {
        {false, "", "", "", false},
        {false, " ", "", "", true},
        {true, "a@b.c", "", "12345678", false},
        {true, "a@b.c", "123", "1234567", false},
        {true, "a@b.c", "123", QString("e\u0301").repeated(7), false},
        {true, "a@b.c", "123", "12345678", true},
        {true, "a@b.c", " ", QString::fromUtf8("\U0001F511").repeated(8), true},
    };
    for (const Case& c : cases) {
        // Opening again returns the sheet to the email step with this case's email, so each case
        // starts from that step.
        sheet.open(c.email);
        if (c.codeStep)
            toCodeStep();
        sheet.setCode(c.code);
        sheet.setPassword(c.password);
        EXPECT_EQ(sheet.canSubmit(), c.enabled)
            << c.email.toStdString() << "/" << c.code.toStdString() << "/"
            << c.password.toStdString();
    }
}

// Before any request the sheet shows the email-step texts with no footnote. After the code is
// sent, it shows the code-step texts, is not working and has no problem. The email sent is the one
// given to open.
TEST_F(ResetSheetTest, AskingForACodeMovesOnToTheCodeStep) {
    EXPECT_EQ(sheet.message(), "Enter your email and we will send you a code.");
    EXPECT_EQ(sheet.buttonTitle(), "Email me a code");
    EXPECT_EQ(sheet.footnote(), "");
    toCodeStep();
    EXPECT_EQ(server.lastField("email").asString(), "ann@example.com");
    EXPECT_EQ(sheet.message(),
              "If that email has an account, a code is on its way. It works for 30 minutes.");
    EXPECT_EQ(sheet.buttonTitle(), "Save password");
    EXPECT_EQ(sheet.footnote(), "Saving a new password signs every device out.");
    EXPECT_FALSE(sheet.working());
    EXPECT_FALSE(sheet.hasProblem());
}

// Each failure keeps the step it happened on and shows its own sentence. A 429 and a dropped
// connection are tried on the email step, and the two 400 codes on the code step.
TEST_F(ResetSheetTest, AFailureKeepsTheStepAndShowsItsSentence) {
    struct Case {
        bool codeStep;
        ScriptedTransport::Step reply;
        QString problem;
    } cases[] = {
        {false, ScriptedServer::error(429, "too_many_attempts"),
         "Too many tries. Wait a few minutes and try again."},
        {false, ScriptedTransport::fault(ScriptedTransport::Fault::drop),
         ScriptedServer::offlineText},
        {true, ScriptedServer::error(400, "invalid_token"),
         "That code has expired or was already used. Ask for a new one."},
        {true, ScriptedServer::error(400, "invalid_request"),
         "Check the email, and use at least 8 characters for the password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem.toStdString());
        sheet.open("ann@example.com");
        if (c.codeStep)
            toCodeStep();
        sheet.setCode("123456");
        sheet.setPassword("new password");
        // Both routes get the same failing reply, so whichever request the current step sends
        // meets it. toCodeStep has already used up its own successful forgot reply.
        server.routes["POST /v1/password/forgot"] = {c.reply};
        server.routes["POST /v1/password/reset"] = {c.reply};
        QSignalSpy saved(&sheet, &ForgotPasswordViewModel::passwordSaved);
        sheet.submit();
        ScriptedServer::settle();
        EXPECT_EQ(sheet.problem(), c.problem);
        EXPECT_EQ(sheet.step(), c.codeStep ? Step::CodeStep : Step::EmailStep);
        EXPECT_FALSE(sheet.working());
        // After a failure the button is enabled again, so the same inputs can be sent once more.
        EXPECT_TRUE(sheet.canSubmit());
        EXPECT_EQ(saved.count(), 0);
        // A failure never reaches the form: no passwordSaved is emitted and no notice appears.
        EXPECT_FALSE(form.hasNotice());
    }
}

// The code " 123456 " is sent trimmed as the token. The sheet asks to be dismissed once, and the
// forwarded passwordSaved clears the form's old password and leaves the sign-in notice.
TEST_F(ResetSheetTest, SavingTellsTheFormAndClosesTheSheet) {
    toCodeStep();
    form.setPassword("forgotten one");
    sheet.setCode(" 123456 ");
    sheet.setPassword("new password");
    server.routes["POST /v1/password/reset"] = {ScriptedTransport::json(200, "{}")};
    QSignalSpy dismissed(&sheet, &ForgotPasswordViewModel::dismissRequested);
    sheet.submit();
    ScriptedServer::settle();
    EXPECT_EQ(server.sent().back(), "POST /v1/password/reset");
    EXPECT_EQ(server.lastField("token").asString(), "123456");
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(form.password(), "");
    EXPECT_EQ(form.notice(), "Password saved. Sign in with your new password.");
}

// While the first request hangs, working is true and the button is disabled. A second submit adds
// no request, and releasing the hang ends in the offline failure text.
TEST_F(ResetSheetTest, ASecondPressWhileWorkingDoesNothing) {
    server.routes["POST /v1/password/forgot"] = {ScriptedServer::hang()};
    sheet.submit();
    EXPECT_TRUE(sheet.working());
    EXPECT_FALSE(sheet.canSubmit());
    sheet.submit();
    EXPECT_EQ(server.transport->requests().size(), 1u);
    server.transport->releaseHung();
    ScriptedServer::settle();
    EXPECT_FALSE(sheet.working());
    EXPECT_EQ(sheet.problem(), ScriptedServer::offlineText);
}

// Closed and opened again while saving: the save still tells the form, but neither closes nor
// changes the new presentation.
TEST_F(ResetSheetTest, ASaveThatOutlivesItsSheetStillTellsTheForm) {
    toCodeStep();
    sheet.setCode("123456");
    sheet.setPassword("new password");
    // First round: the reset hangs and the sheet is reopened for bob before it ends. The released
    // hang fails, so no notice may appear.
    server.routes["POST /v1/password/reset"] = {ScriptedServer::hang()};
    sheet.submit();
    sheet.open("bob@example.com");
    // Made after the first reopen, this spy counts any dismissal either outlived request could
    // cause.
    QSignalSpy dismissed(&sheet, &ForgotPasswordViewModel::dismissRequested);
    server.transport->releaseHung();
    ScriptedServer::settle();
    EXPECT_FALSE(form.hasNotice()); // the hang ended in a failure: nothing saved

    sheet.open("ann@example.com");
    toCodeStep();
    sheet.setCode("123456");
    sheet.setPassword("new password");
    // Second round: a 200 reply delayed 50 ms leaves time to reopen the sheet before the save
    // lands. An immediately invoked lambda sets the delay on the step that json() returns.
    server.routes["POST /v1/password/reset"] = {[] {
        ScriptedTransport::Step step = ScriptedTransport::json(200, "{}");
        step.delay = std::chrono::milliseconds(50);
        return step;
    }()};
    sheet.submit();
    sheet.open("bob@example.com");
    // waitFor polls until the late save reaches the form. After that, bob's fresh presentation
    // must show no dismissal, the email step, bob's email, no work running and no problem.
    ASSERT_TRUE(AppHarness::waitFor([&] { return form.hasNotice(); }));
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(sheet.step(), Step::EmailStep);
    EXPECT_EQ(sheet.email(), "bob@example.com");
    EXPECT_FALSE(sheet.working());
    EXPECT_FALSE(sheet.hasProblem());
}

// --- devices -------------------------------------------------------------------------------

constexpr char thisDevice[] = R"({"id":"k1","name":"Linux","kind":"session","createdAt":"c",)"
                              R"("lastUsedAt":"2026-12-15T12:00:00.000Z","current":true})";
// "soon" is not a date. The list shows this device as "Never used", just as it shows the API
// token, which has no lastUsedAt at all.
constexpr char otherDevice[] = R"({"id":"k2","name":"Mac","kind":"session","createdAt":"c",)"
                               R"("lastUsedAt":"soon"})";
constexpr char apiToken[] = R"({"id":"k3","name":"agent","kind":"api","createdAt":"c"})";

// Builds a 200 reply with the body {"tokens":[...]}. A comma goes before every object except the
// first, which is found by the body still ending in '['. Two objects A and B give
// {"tokens":[A,B]}, and no objects give {"tokens":[]}.
ScriptedTransport::Step tokens(std::initializer_list<const char*> list) {
    std::string body = R"({"tokens":[)";
    for (const char* token : list)
        body += std::string(body.back() == '[' ? "" : ",") + token;
    return ScriptedTransport::json(200, body + "]}");
}

// Flattens each row into "name | lastUsed" so a whole section compares in one QStringList check.
QStringList names(const QVariantList& rows) {
    QStringList names;
    for (const QVariant& row : rows)
        names << row.toMap().value("name").toString() + " | " +
                     row.toMap().value("lastUsed").toString();
    return names;
}

// The sheet is bound to a session that starts with stored credentials and a failing /v1/me route.
// A US English default locale is set, so the dates read like "Dec 15, 2026".
class DevicesTest : public ::testing::Test {
protected:
    ScriptedServer server;
    std::unique_ptr<Session> session;
    DevicesViewModel sheet;

    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The route and the credential store are set before the Session is made, which is why
        // session is a unique_ptr built here rather than a plain member.
        server.routes["GET /v1/me"] = {ScriptedServer::error(503, "down")};
        server.environment.credentialStore = std::make_shared<MemoryCredentialStore>(
            Credentials{QUrl("http://quilm.test"), "tok", std::string("acct-1")});
        session = std::make_unique<Session>(server.environment);
        sheet.setSession(session.get());
    }
    // Restores the C locale so the default set in SetUp does not leak into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Routes one list reply, opens the sheet and lets the reply arrive, so every call is a
    // complete load.
    void openWith(ScriptedTransport::Step list) {
        server.routes["GET /v1/tokens"] = {list};
        sheet.open();
        ScriptedServer::settle();
    }
};

// Session tokens fill the devices section and api tokens fill apiTokens, keeping server order. The
// current device gains " · this device" and a US date. Opening again with one device replaces the
// old rows rather than adding to them.
TEST_F(DevicesTest, ListsDevicesAndTokensInTheirSections) {
    openWith(tokens({thisDevice, otherDevice, apiToken}));
    EXPECT_FALSE(sheet.busy());
    EXPECT_EQ(names(sheet.devices()),
              (QStringList{"Linux · this device | Used Dec 15, 2026", "Mac | Never used"}));
    EXPECT_EQ(names(sheet.apiTokens()), (QStringList{"agent | Never used"}));
    EXPECT_TRUE(sheet.devices()[0].toMap().value("current").toBool());
    EXPECT_FALSE(sheet.devices()[1].toMap().value("current").toBool());

    openWith(tokens({thisDevice}));
    EXPECT_EQ(sheet.devices().size(), 1);
    EXPECT_TRUE(sheet.apiTokens().isEmpty());
}

// While the first load hangs, the sheet is busy and not loaded. The released hang clears busy,
// shows the offline text and leaves both sections empty. Opening again clears that problem and
// shows the spinner once more.
TEST_F(DevicesTest, ShowsTheSpinnerUntilTheFirstLoadEnds) {
    openWith(ScriptedServer::hang());
    EXPECT_TRUE(sheet.busy());
    EXPECT_FALSE(sheet.loaded());
    server.transport->releaseHung();
    ScriptedServer::settle();
    EXPECT_FALSE(sheet.busy());
    EXPECT_EQ(sheet.problem(), ScriptedServer::offlineText);
    EXPECT_TRUE(sheet.devices().isEmpty());
    EXPECT_TRUE(sheet.apiTokens().isEmpty());

    // Opening again starts afresh.
    openWith(ScriptedServer::hang());
    EXPECT_TRUE(sheet.busy());
    EXPECT_FALSE(sheet.hasProblem());
}

// The list is reloaded after every revoke, whether it worked or failed, and the reload alone
// decides the rows and the problem line. A failed reload keeps the previous 2 devices and 1 token
// and shows the reload's own message. A failed revoke followed by a good reload shows no problem.
TEST_F(DevicesTest, RevokingReloadsAndAFailedReloadKeepsTheRows) {
    struct Case {
        const char* name;
        ScriptedTransport::Step revoke;
        ScriptedTransport::Step reload;
        QString problem; // empty: no problem line
        int devices, apiTokens;
    } cases[] = {
        {"revoked", ScriptedTransport::reply(204), tokens({thisDevice, otherDevice}), "", 2, 0},
        {"revoke fails, reload works", ScriptedServer::error(404, "not_found", "Gone."),
         tokens({thisDevice, otherDevice, apiToken}), "", 2, 1},
        {"both fail", ScriptedServer::error(404, "not_found", "Gone."),
         ScriptedServer::error(500, "boom", "Reload broke."), "Reload broke.", 2, 1},
        {"revoked, reload fails", ScriptedTransport::reply(204),
         ScriptedTransport::fault(ScriptedTransport::Fault::drop), ScriptedServer::offlineText, 2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWith(tokens({thisDevice, otherDevice, apiToken}));
        server.routes["DELETE /v1/tokens/k3"] = {c.revoke};
        server.routes["GET /v1/tokens"] = {c.reload};
        sheet.revoke("k3");
        ScriptedServer::settle();
        // end()[-2] is the next-to-last request, so the delete must come directly before the
        // reload.
        EXPECT_EQ(server.sent().end()[-2], "DELETE /v1/tokens/k3");
        EXPECT_EQ(server.sent().back(), "GET /v1/tokens");
        EXPECT_EQ(sheet.problem(), c.problem);
        EXPECT_EQ(sheet.hasProblem(), !c.problem.isEmpty());
        EXPECT_EQ(sheet.devices().size(), c.devices);
        EXPECT_EQ(sheet.apiTokens().size(), c.apiTokens);
    }
}

// Closed while a revoke runs: the revoke still reaches the server; the closed sheet's answer
// does not overwrite the next opening.
TEST_F(DevicesTest, ARevokeOutlivingItsSheetDoesNotTouchTheNextOpening) {
    // The revoke of k2 hangs while the sheet is reopened with three rows. Any reload that follows
    // the old revoke would then meet the 500. The new opening must still show no problem and keep
    // its one API token.
    openWith(tokens({thisDevice, otherDevice}));
    server.routes["DELETE /v1/tokens/k2"] = {ScriptedServer::hang()};
    sheet.revoke("k2");
    openWith(tokens({thisDevice, otherDevice, apiToken}));
    server.routes["GET /v1/tokens"] = {ScriptedServer::error(500, "boom", "Late reload.")};
    server.transport->releaseHung();
    ScriptedServer::settle();
    EXPECT_FALSE(sheet.hasProblem());
    EXPECT_EQ(sheet.apiTokens().size(), 1);
}

// abbreviatedDate follows each locale's own short date. The Russian form ends with a narrow
// no-break space (U+202F) before "г.".
TEST(DevicesDates, UseTheLocalesAbbreviatedDate) {
    const QDate date(2026, 12, 15);
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Dec 15, 2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "15 Dec 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "15. Dez. 2026"},
        // The day keeps its 日 / 일, Basque its closing bracket, Hungarian its final dot, and
        // Danish has no weekday's "den".
        {QLocale(QLocale::Japanese, QLocale::Japan), "2026年12月15日"},
        {QLocale(QLocale::Chinese, QLocale::China), "2026年12月15日"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "2026年12月15日"},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "2026년 12월 15일"},
        {QLocale(QLocale::Basque, QLocale::Spain), "2026 abe. 15(a)"},
        {QLocale(QLocale::Lithuanian, QLocale::Lithuania), "2026-12-15"},
        {QLocale(QLocale::Hungarian, QLocale::Hungary), "2026. dec. 15."},
        {QLocale(QLocale::Danish, QLocale::Denmark), "15. dec. 2026"},
        {QLocale(QLocale::French, QLocale::France), "15 déc. 2026"},
        {QLocale(QLocale::Russian, QLocale::Russia), "15 дек. 2026\u202Fг."},
    };
    for (const auto& c : cases) {
        // Each failure names its locale, such as en_US.
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(DevicesViewModel::abbreviatedDate(date, c.locale).toStdString(), c.expected);
    }
}

} // namespace
} // namespace quilm::test
