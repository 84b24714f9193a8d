// The sign-in form's rules without a window: modes, the problem and notice lines, the password
// rule in user-perceived characters, the bloom pause and what each server answer leaves behind.

#include "viewmodels/SignInText.h"
#include "viewmodels/SignInViewModel.h"

#include "ScriptedServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

using Phase = SeedButtonModel::Phase;

// Each case pairs text with its count in characters a person sees; the code-unit length would be
// 14 for the accent case and 8 for the thumbs, so these rows tell the two counts apart.
TEST(SignInText, CountsWhatAPersonSeesAsOneCharacter) {
    struct Case {
        QString text;
        int length;
    } cases[] = {
        {"", 0},
        {"abcdefgh", 8},
        {QString("e\u0301").repeated(7), 7},              // e + combining acute, 14 code units
        {QString::fromUtf8("\U0001F44D").repeated(4), 4}, // thumbs up, a surrogate pair each
        {QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // family
        {QString::fromUtf8("\U0001F1E9\U0001F1EA"), 1},                       // a flag
    };
    for (const Case& c : cases)
        EXPECT_EQ(userPerceivedLength(c.text), c.length) << c.text.toStdString();
}

// Tabs and Unicode space separators are stripped and letters lowered, but line breaks are kept, so
// a plain whitespace trim would fail the third case.
TEST(SignInText, NormalisesTheEmailLikeTheForm) {
    struct Case {
        QString typed;
        QString normalised;
    } cases[] = {
        {" Ann@Example.COM\t", "ann@example.com"},
        {QString("\u00A0\u2003ann@x.io\u3000"), "ann@x.io"}, // other space separators
        {"\nann@x.io\n", "\nann@x.io\n"},                    // line breaks stay
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalisedEmail(c.typed), c.normalised) << c.typed.toStdString();
}

// server comes before session and session before form, so each is built after what it uses and the
// form is destroyed first.
class SignInFormTest : public ::testing::Test {
protected:
    ScriptedServer server;
    Session session{server.environment};
    SignInViewModel form;

    void SetUp() override { form.setSession(&session); }

    void type(const QString& email, const QString& password) {
        form.setEmail(email);
        form.setPassword(password);
    }
    // Sign-in mode meets an unknown e-mail: the form turns into its create-account mode.
    void enterCreateMode(const QString& email = " Ann@Example.com") {
        // A 404 "no_account" answer to a sign-in is what turns the form into create mode; the
        // routes are cleared afterwards so every later submit must be given its own answer.
        server.routes["POST /v1/enter"] = {ScriptedServer::error(404, "no_account")};
        type(email, "x");
        form.submit();
        ScriptedServer::settle();
        ASSERT_TRUE(form.createMode());
        server.routes.clear();
    }
};

// Only the raw fields count: an email of three spaces enables the button even though it normalises
// to nothing.
TEST_F(SignInFormTest, EnablesTheButtonOnlyWithBothFieldsTypedAsIs) {
    struct Case {
        QString email, password;
        bool enabled;
    } cases[] = {
        {"", "", false},
        {"a@b.c", "", false},
        {"", "pw", false},
        {"   ", "pw", true},
    };
    for (const Case& c : cases) {
        type(c.email, c.password);
        EXPECT_EQ(form.canSubmit(), c.enabled)
            << c.email.toStdString() << "/" << c.password.toStdString();
    }
}

TEST_F(SignInFormTest, UnknownEmailTurnsTheFormIntoCreateAccountMode) {
    QSignalSpy problems(&form, &SessionFormModel::problemChanged);
    enterCreateMode(" Ann@Example.com");
    // The unknown address is kept normalised while the field itself keeps what was typed, and the
    // first request went out with create set to false.
    EXPECT_EQ(form.unknownEmail(), "ann@example.com");
    EXPECT_EQ(form.noAccountText(), "No account for ann@example.com yet.");
    EXPECT_EQ(form.title(), "Create account");
    EXPECT_EQ(form.passwordPlaceholder(), "Password, at least 8 characters");
    EXPECT_FALSE(form.hasProblem());
    EXPECT_EQ(problems.count(), 0);
    EXPECT_EQ(form.phase(), Phase::Rest);
    EXPECT_EQ(form.email(), " Ann@Example.com");
    EXPECT_EQ(form.password(), "x");
    EXPECT_EQ(server.lastField("create").asBool(), false);
}

// The form stays in create mode while the edit normalises to the unknown address; a leading line
// break survives normalisation, so that edit counts as another address.
TEST_F(SignInFormTest, EditingTheEmailLeavesCreateModeOnlyForAnotherAddress) {
    struct Case {
        QString edited;
        bool staysInCreateMode;
    } cases[] = {
        {"ann@example.com", true},
        {"  ANN@example.COM\t", true},
        {"ann@example.co", false},
        {"\nann@example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        enterCreateMode(" Ann@Example.com");
        form.setEmail(c.edited);
        EXPECT_EQ(form.createMode(), c.staysInCreateMode) << c.edited.toStdString();
    }
}

// Each failure shows its sentence, keeps the mode and the fields, and rests the button.
TEST_F(SignInFormTest, FailuresShowTheirSentenceAndKeepTheFields) {
    // The server's own message is shown when the error code has no sentence of its own, as in the
    // 500 case.
    struct Case {
        const char* name;
        bool createMode;
        ScriptedTransport::Step reply;
        QString problem;
    } cases[] = {
        {"wrong password", false, ScriptedServer::error(401, "invalid_credentials"),
         "That password is not right."},
        {"offline", false, ScriptedTransport::fault(ScriptedTransport::Fault::transportError),
         ScriptedServer::offlineText},
        {"throttled", false, ScriptedServer::error(429, "too_many_attempts"),
         "Too many tries. Wait a few minutes and try again."},
        {"unlisted code", false, ScriptedServer::error(500, "boom", "It broke."), "It broke."},
        {"taken", true, ScriptedServer::error(409, "email_taken"),
         "There is already an account with that email. Sign in instead."},
        {"refused request", true, ScriptedServer::error(400, "invalid_request"),
         "Check the email, and use at least 8 characters for the password."},
        {"create offline", true, ScriptedTransport::fault(ScriptedTransport::Fault::drop),
         ScriptedServer::offlineText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over in sign-in mode, and the create cases first go through the 404
        // that turns on create mode.
        form.useDifferentEmail();
        if (c.createMode)
            enterCreateMode("ann@example.com");
        type("ann@example.com", "long enough pw");
        server.routes["POST /v1/enter"] = {c.reply};
        form.submit();
        ScriptedServer::settle();
        EXPECT_TRUE(form.hasProblem());
        EXPECT_EQ(form.problem(), c.problem);
        EXPECT_EQ(form.createMode(), c.createMode);
        EXPECT_EQ(form.phase(), Phase::Rest);
        EXPECT_EQ(form.email(), "ann@example.com");
        EXPECT_EQ(form.password(), "long enough pw");
        EXPECT_EQ(server.lastField("create").asBool(), c.createMode);
        EXPECT_FALSE(session.isSignedIn());
    }
}

// Counted in user-perceived characters, and only when creating an account.
TEST_F(SignInFormTest, CreatingAnAccountNeedsEightCharacters) {
    // The rule is checked before sending: in create mode a short password gets a local problem and
    // no request, while in sign-in mode the same "1234567" is sent and meets the server's 401.
    struct Case {
        bool createMode;
        QString password;
        bool sent;
    } cases[] = {
        {true, "1234567", false},
        {true, QString("e\u0301").repeated(7), false}, // 14 code units, 7 characters
        {true, QString::fromUtf8("\U0001F44D").repeated(7), false},
        {true, QString("e\u0301").repeated(8), true},
        {true, QString::fromUtf8("\U0001F33C").repeated(8), true},
        {false, "1234567", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        form.useDifferentEmail();
        if (c.createMode)
            enterCreateMode("ann@example.com");
        server.routes["POST /v1/enter"] = {ScriptedServer::error(401, "invalid_credentials")};
        // The request count before typing shows whether this submit added a request.
        const std::size_t before = server.transport->requests().size();
        type("ann@example.com", c.password);
        form.submit();
        ScriptedServer::settle();
        EXPECT_EQ(server.transport->requests().size(), before + (c.sent ? 1 : 0));
        EXPECT_EQ(form.problem(), c.sent ? "That password is not right."
                                         : "Use at least 8 characters for the password.");
        EXPECT_EQ(form.phase(), Phase::Rest);
    }
}

TEST_F(SignInFormTest, ASecondPressWhileWorkingDoesNothing) {
    // A hanging route keeps the request open, so the form stays Working and further presses can be
    // counted.
    server.routes["POST /v1/enter"] = {ScriptedServer::hang()};
    type("ann@example.com", "secret pw");
    form.submit();
    EXPECT_EQ(form.phase(), Phase::Working);
    EXPECT_FALSE(form.canSubmit());
    form.submit();
    form.submit();
    EXPECT_EQ(server.transport->requests().size(), 1u);

    // Once released, the hung request ends as an offline failure, and the button works again.
    server.transport->releaseHung();
    ScriptedServer::settle();
    EXPECT_EQ(form.phase(), Phase::Rest);
    EXPECT_EQ(form.problem(), ScriptedServer::offlineText);
    EXPECT_TRUE(form.canSubmit());
}

// The flower blooms for a moment before the window switches; with reduced motion at once.
TEST_F(SignInFormTest, SuccessBloomsThenSavesTheSignIn) {
    // With reduced motion the sign-in is saved before settle returns; otherwise the form sits in
    // Bloomed with nothing saved until the pause ends, and both paths emit three phase changes.
    for (bool reduceMotion : {true, false}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "motion");
        session.signOut();
        form.setReduceMotion(reduceMotion);
        server.routes["POST /v1/enter"] = {
            ScriptedTransport::json(200, ScriptedServer::signedInJSON)};
        QSignalSpy phases(&form, &SignInViewModel::phaseChanged);
        type(" Ann@Example.com ", "secret pw");
        form.submit();
        ScriptedServer::settle();
        if (reduceMotion) {
            EXPECT_TRUE(session.isSignedIn());
            EXPECT_EQ(form.phase(), Phase::Rest);
        } else {
            EXPECT_EQ(form.phase(), Phase::Bloomed);
            EXPECT_FALSE(session.isSignedIn());
            EXPECT_FALSE(server.keychain().stored());
            EXPECT_TRUE(AppHarness::waitFor([&] { return session.isSignedIn(); }));
            EXPECT_EQ(form.phase(), Phase::Rest);
        }
        EXPECT_EQ(phases.count(), 3); // working, bloomed, rest
        ASSERT_TRUE(server.keychain().stored());
        EXPECT_EQ(server.keychain().stored()->token, "tok-new");
        EXPECT_FALSE(form.hasProblem());
    }
}

TEST_F(SignInFormTest, AKeychainThatRefusesLeavesTheFormSignedOut) {
    // A keychain that refuses to save leaves the form signed out with a problem line, and the
    // password kept for another try.
    server.keychain().failSaves = true;
    form.setReduceMotion(true);
    server.routes["POST /v1/enter"] = {ScriptedTransport::json(200, ScriptedServer::signedInJSON)};
    type("ann@example.com", "secret pw");
    form.submit();
    ScriptedServer::settle();
    EXPECT_EQ(form.problem(), "Signed in, but this device could not save the sign-in.");
    EXPECT_EQ(form.phase(), Phase::Rest);
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(form.password(), "secret pw");
}

TEST_F(SignInFormTest, UseADifferentEmailStartsOverInSignInMode) {
    enterCreateMode();
    type("ann@example.com", "short");
    // No route is needed: the too-short password is refused in create mode without a request.
    form.submit(); // too short: a problem line
    ASSERT_TRUE(form.hasProblem());
    QSignalSpy focus(&form, &SignInViewModel::focusRequested);
    // Besides clearing the email, mode and problem, starting over asks once for focus on the email
    // field.
    form.useDifferentEmail();
    EXPECT_EQ(form.email(), "");
    EXPECT_FALSE(form.createMode());
    EXPECT_FALSE(form.hasProblem());
    EXPECT_EQ(form.title(), "Continue");
    EXPECT_EQ(form.passwordPlaceholder(), "Password");
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus[0][0].value<SignInViewModel::Field>(), SignInViewModel::EmailField);

    // Return in the email field moves focus to the password field.
    form.emailReturnPressed();
    ASSERT_EQ(focus.count(), 2);
    EXPECT_EQ(focus[1][0].value<SignInViewModel::Field>(), SignInViewModel::PasswordField);
}

TEST_F(SignInFormTest, ASavedPasswordLeavesANoticeThatOutlivesLaterFailures) {
    type("ann@example.com", "old password");
    server.routes["POST /v1/enter"] = {ScriptedServer::error(401, "invalid_credentials")};
    form.submit();
    ScriptedServer::settle();
    // A saved password clears the password field and the problem and leaves a notice that a later
    // wrong-password problem does not remove.
    form.passwordSaved();
    EXPECT_EQ(form.password(), "");
    EXPECT_FALSE(form.hasProblem());
    EXPECT_EQ(form.notice(), "Password saved. Sign in with your new password.");

    form.setPassword("still wrong");
    form.submit();
    ScriptedServer::settle();
    EXPECT_EQ(form.problem(), "That password is not right.");
    EXPECT_EQ(form.notice(), "Password saved. Sign in with your new password.");
}

// A form replaced while its request runs is gone; the answer must not touch it.
TEST_F(SignInFormTest, AnAnswerAfterTheFormWentAwayIsHarmless) {
    auto gone = std::make_unique<SignInViewModel>();
    gone->setSession(&session);
    server.routes["POST /v1/enter"] = {ScriptedServer::hang()};
    gone->setEmail("ann@example.com");
    gone->setPassword("secret pw");
    gone->submit();
    // The form is destroyed while its request hangs; releasing and settling afterwards must
    // neither crash nor sign in.
    gone.reset();
    server.transport->releaseHung();
    ScriptedServer::settle();
    EXPECT_FALSE(session.isSignedIn());
}

} // namespace
} // namespace quilm::test
