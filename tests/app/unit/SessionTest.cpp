// The session through a scripted server and an in-memory keychain: restoring, signing in and out,
// the account operations, their errors, and what each one leaves behind locally.

#include "session/Session.h"

#include "AppHarness.h"
#include "LogCapture.h"
#include "MemoryCredentialStore.h"
#include "Model/SnapshotStorage.h"
#include "RunTask.h"
#include "ScriptedTransport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quilm::test {
namespace {

using Fault = ScriptedTransport::Fault;
using Obj = JSONValue::Object;

constexpr char accountJSON[] =
    R"({"id":"acct-1","email":"ann@example.com","timezone":"Europe/Berlin","today":"2026-03-05"})";
constexpr char utcAccountJSON[] =
    R"({"id":"acct-1","email":"ann@example.com","timezone":"UTC","today":"2026-03-05"})";
// An account whose stored zone is `zone`.
std::string accountIn(std::string_view zone) {
    return R"({"id":"acct-1","email":"ann@example.com","timezone":")" + std::string(zone) +
           R"(","today":"2026-03-05"})";
}
constexpr char signedInJSON[] =
    R"({"user":{"id":"acct-1","email":"ignored@example.com"},"token":{"token":"tok-new"}})";
constexpr char offlineText[] = "Can't reach Quilm. Check your connection and try again.";

// Preloaded into the keychain by makeSession(stored). Its server uses plain http and differs from
// defaultAddress, so a request to the default address is told apart from one to the signed-in
// server.
const Credentials stored{QUrl("http://quilm.test"), "tok-stored", std::string("acct-1")};

// Returns a readable sentinel string instead of failing, so a missing or malformed body makes the
// later JSONValue comparison fail and print a value that can be understood.
JSONValue bodyOf(const HTTPRequest& request) {
    if (!request.body)
        return JSONValue("<no body>");
    Decoded<JSONValue> value = decodeJSON<JSONValue>(*request.body);
    return value ? *value : JSONValue("<not JSON>");
}

// Only the id is filled in, because revokeToken is routed by id alone: device("k2") becomes
// "DELETE /v1/tokens/k2" in the devices test.
DeviceToken device(std::string id) {
    DeviceToken token;
    token.id = std::move(id);
    return token;
}

std::string route(const HTTPRequest& request) {
    return request.method.toStdString() + " " + request.url.path().toStdString();
}

// Each test builds a Session over fresh fakes. environment() copies the transport pointer and
// defaultAddress when it runs, so a test that swaps them must do so before makeSession. zone and
// folderMissing are read through `this` at call time instead.
class SessionTest : public ::testing::Test {
protected:
    // Records every request in the order it was sent. Tests read requests() and routes() to see
    // what the session asked for.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    // Replaced by each makeSession call, so after that call it refers to the newest session's
    // keychain only.
    std::shared_ptr<MemoryCredentialStore> keychain = std::make_shared<MemoryCredentialStore>();
    // Every storage the session asked for, by account, so a test can see what was erased.
    std::map<std::string, std::shared_ptr<MemorySnapshotStorage>> storages;
    std::string defaultAddress = " quilm.test:9000/ ";
    // Read each time the session asks for the device zone, because the timeZone lambda captures
    // `this`. A change made before a call therefore takes effect.
    QByteArray zone = "Europe/Berlin";
    // When set, makeStorage returns null. The test for a missing folder shows that the session
    // still builds a store that works from memory.
    bool folderMissing = false;

    SessionEnvironment environment() {
        SessionEnvironment environment;
        environment.credentialStore = keychain;
        environment.transport = transport;
        // Storage is keyed by cacheName and created once per key. Two sessions or two sign-ins for
        // the same account therefore share one MemorySnapshotStorage, and hasSnapshot can later
        // check what sign-out or deletion erased.
        environment.makeStorage = [this](const Credentials& c) -> std::shared_ptr<SnapshotStorage> {
            if (folderMissing)
                return nullptr;
            auto& storage = storages[c.cacheName()];
            if (!storage)
                storage = MemorySnapshotStorage::make();
            return storage;
        };
        environment.defaultServerAddress = defaultAddress;
        environment.timeZone = [this] { return QTimeZone(zone); };
        // A fixed clock keeps any time-based value the session derives the same in every run.
        environment.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC); };
        return environment;
    }

    std::unique_ptr<Session> makeSession(std::optional<Credentials> inKeychain = std::nullopt) {
        // The keychain must be replaced before the Session is constructed. The start tests show
        // the session reads it right away, being signed in or not before any event loop turn.
        keychain = std::make_shared<MemoryCredentialStore>(std::move(inKeychain));
        return std::make_unique<Session>(environment());
    }

    // Answers by route; anything unrouted fails like a missing network.
    void serve(std::map<std::string, ScriptedTransport::Step> routes) {
        // The map is moved into the handler, which replaces any earlier one. An unknown route
        // answers with Fault::drop, which the devices test shows surfaces as offlineText.
        transport->setHandler([routes = std::move(routes)](const HTTPRequest& request) {
            auto found = routes.find(route(request));
            return found != routes.end() ? found->second : ScriptedTransport::fault(Fault::drop);
        });
    }

    // Routes of all recorded requests in send order. The token-table test compares the whole
    // sequence, including the email fetch that follows sign-in.
    std::vector<std::string> routes() const {
        std::vector<std::string> sent;
        for (const HTTPRequest& request : transport->requests())
            sent.push_back(route(request));
        return sent;
    }

    bool hasSnapshot(const Credentials& c) {
        // at() throws if the session never asked for storage for this account, so only call this
        // after a session with these credentials existed. The outer check is whether loading
        // worked, the inner one whether a snapshot exists.
        auto loaded = storages.at(c.cacheName())->load();
        return loaded && loaded->has_value();
    }

    static void settle() {
        // Several rounds let continuations that post further work run to the end.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // processEvents does not deliver DeferredDelete events, so objects released with
        // deleteLater are destroyed only here. The persist test depends on this to see the old
        // store vanish.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// --- addresses and errors -----------------------------------------------------------------

TEST(ServerURL, ReadsWhatAUserTypes) {
    // A case with no url means the text must be rejected. The cases show that a scheme is kept and
    // lowercased along with the host, that localhost and raw ports without a scheme get http, and
    // that trailing slashes and surrounding whitespace are stripped.
    struct Case {
        const char* text;
        std::optional<const char*> url;
    } cases[] = {
        {" 192.168.1.5/ ", "https://192.168.1.5"},
        {"localhost:8080", "http://localhost:8080"},
        {"http://10.0.0.2//", "http://10.0.0.2"},
        {"127.0.0.1:3000///", "http://127.0.0.1:3000"},
        {"https://10.1.2.3/api/", "https://10.1.2.3/api"},
        {"\n\tquilm.example.com\n", "https://quilm.example.com"},
        {"localhostel.example.com", "http://localhostel.example.com"},
        {"HTTP://Example.com", "http://example.com"},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"http://", std::nullopt},
        {"///", std::nullopt},
        {"exa mple.com", std::nullopt},
    };
    // A failing ASSERT_EQ returns from the whole test, so one mismatch ends the loop. SCOPED_TRACE
    // names the input that caused it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> url = Session::serverURL(c.text);
        ASSERT_EQ(url.has_value(), c.url.has_value());
        if (url) {
            EXPECT_EQ(url->toString().toStdString(), *c.url);
        }
    }
}

// Transport failures always become offlineText whatever their message, even empty. Codes are
// matched exactly, so "No_Account" falls back to the server message and kind refused. A known code
// is translated for any status, as email_taken at 400 and 409 shows. Only no_account yields
// Kind::noAccount.
TEST(SignInErrorTest, TranslatesServerErrors) {
    struct Case {
        APIError error;
        SignInError::Kind kind;
        const char* text;
    } cases[] = {
        {APIError::transport("timed out"), SignInError::Kind::refused, offlineText},
        {APIError::transport(""), SignInError::Kind::refused, offlineText},
        {APIError::invalidResponse("Expected a string at token."), SignInError::Kind::refused,
         "Expected a string at token."},
        {APIError::http(404, "no_account", "x"), SignInError::Kind::noAccount,
         "There is no account with that email yet."},
        {APIError::http(404, "No_Account", "Nobody."), SignInError::Kind::refused, "Nobody."},
        {APIError::http(401, "invalid_credentials", "x"), SignInError::Kind::refused,
         "That password is not right."},
        {APIError::http(409, "email_taken", "x"), SignInError::Kind::refused,
         "There is already an account with that email. Sign in instead."},
        {APIError::http(400, "email_taken", "x"), SignInError::Kind::refused,
         "There is already an account with that email. Sign in instead."},
        {APIError::http(429, "too_many_attempts", "x"), SignInError::Kind::refused,
         "Too many tries. Wait a few minutes and try again."},
        {APIError::http(400, "invalid_token", "x"), SignInError::Kind::refused,
         "That code has expired or was already used. Ask for a new one."},
        {APIError::http(400, "invalid_request", "x"), SignInError::Kind::refused,
         "Check the email, and use at least 8 characters for the password."},
        {APIError::http(500, "http_error", "The server answered with HTTP 500."),
         SignInError::Kind::refused, "The server answered with HTTP 500."},
        {APIError::http(418, "teapot", ""), SignInError::Kind::refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.code() + " " + c.error.message());
        const SignInError error = SignInError::from(c.error);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.errorDescription(), c.text);
    }
    // Factory errors carry fixed wording, except refused, which shows the caller's text unchanged.
    EXPECT_EQ(SignInError::badAddress().errorDescription(),
              "That does not look like a server address.");
    EXPECT_EQ(SignInError::keychain().errorDescription(),
              "Signed in, but this device could not save the sign-in.");
    EXPECT_EQ(SignInError::refused("Own words.").errorDescription(), "Own words.");
}

// --- start ------------------------------------------------------------------------------------

TEST_F(SessionTest, StartsSignedInFromTheKeychainAndFetchesTheEmailAfterwards) {
    ScriptedTransport::Step me = ScriptedTransport::json(200, accountJSON);
    // The delay makes the /v1/me reply arrive after construction. The session is therefore seen
    // signed in with no email first, and emailChanged fires only when the fetch completes.
    me.delay = std::chrono::milliseconds(20);
    serve({{"GET /v1/me", me}});
    auto session = makeSession(stored);
    QSignalSpy emailChanged(session.get(), &Session::emailChanged);

    ASSERT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->credentials(), stored);
    EXPECT_EQ(session->email(), std::nullopt);
    // QSignalSpy::wait runs the event loop for up to two seconds until the signal arrives.
    ASSERT_TRUE(emailChanged.wait(2000));
    EXPECT_EQ(session->emailText(), "ann@example.com");
    EXPECT_EQ(transport->requests().front().header("Authorization"), "Bearer tok-stored");
}

TEST_F(SessionTest, AFailedEmailFetchLeavesNoEmailAndAMissingFolderKeepsTheAccountInMemory) {
    // With storage missing and no route served, signing in from the keychain must still succeed,
    // and the email must stay unset.
    folderMissing = true;
    auto session = makeSession(stored);
    ASSERT_TRUE(session->isSignedIn());
    settle();
    EXPECT_EQ(session->email(), std::nullopt);
    // store() is non-null even with no storage, and tasks live in memory only.
    session->store()->addTask(TaskDraft("Works from memory"));
    EXPECT_EQ(session->store()->tasks().size(), 1u);
}

TEST_F(SessionTest, StartsSignedOutWithoutKeychainItemAndAsksNothing) {
    // No credentials means no store and no network traffic at all, not even the email fetch.
    auto session = makeSession();
    settle();
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(session->store(), nullptr);
    EXPECT_TRUE(transport->requests().empty());
}

// --- before sign-in -----------------------------------------------------------------------------

TEST_F(SessionTest, EnterSendsTheTrimmedEmailAndStoresNothing) {
    serve({{"POST /v1/enter", ScriptedTransport::json(200, signedInJSON)}});
    auto session = makeSession();
    QSignalSpy storeChanged(session.get(), &Session::storeChanged);

    // The email is trimmed but keeps its letter case, and the password is sent exactly as typed,
    // spaces included.
    const SignInResult<Credentials> entered =
        runTask(session->enter("  Ann@Example.com\n", " pass word ", true));

    ASSERT_TRUE(entered) << entered.error().errorDescription();
    // The credentials combine the resolved default address, token.token and user.id from the
    // reply. The reply's user email plays no part in them.
    EXPECT_EQ(*entered,
              (Credentials{QUrl("https://quilm.test:9000"), "tok-new", std::string("acct-1")}));
    ASSERT_EQ(transport->requests().size(), 1u);
    EXPECT_EQ(transport->requests()[0].url.toString(), "https://quilm.test:9000/v1/enter");
    // Besides the typed values, the body carries the create flag, the device zone from the
    // environment and a device name.
    EXPECT_EQ(bodyOf(transport->requests()[0]), JSONValue(Obj{{"email", "Ann@Example.com"},
                                                              {"password", " pass word "},
                                                              {"create", true},
                                                              {"timezone", "Europe/Berlin"},
                                                              {"device", "Linux"}}));
    // enter only returns credentials. Nothing is saved and no store is created until the caller
    // passes them to persist.
    EXPECT_FALSE(keychain->stored());
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(storeChanged.count(), 0);
}

// The three calls made before sign-in share their failures.
TEST_F(SessionTest, CallsBeforeSignInReportTheirFailures) {
    using Call = std::function<SignInResult<void>(Session&)>;
    // enter is wrapped to drop its credentials, so all three calls share the SignInResult<void>
    // shape and one failure table.
    const std::pair<const char*, Call> calls[] = {
        {"enter",
         [](Session& s) -> SignInResult<void> {
             auto r = runTask(s.enter("a@b.c", "password", false));
             if (!r)
                 return std::unexpected(r.error());
             return {};
         }},
        {"forgot", [](Session& s) { return runTask(s.forgotPassword("a@b.c")); }},
        {"reset", [](Session& s) { return runTask(s.resetPassword("123456", "password")); }},
    };
    struct Failure {
        const char* address;
        ScriptedTransport::Step reply;
        SignInError::Kind kind;
        const char* text;
    };
    const Failure failures[] = {
        {"http://", ScriptedTransport::json(200, "{}"), SignInError::Kind::badAddress,
         "That does not look like a server address."},
        {"quilm.test", ScriptedTransport::fault(Fault::transportError), SignInError::Kind::refused,
         offlineText},
        {"quilm.test",
         ScriptedTransport::json(404, R"({"error":{"code":"no_account","message":"n"}})"),
         SignInError::Kind::noAccount, "There is no account with that email yet."},
        {"quilm.test",
         ScriptedTransport::json(400, R"({"error":{"code":"weird","message":"Server says."}})"),
         SignInError::Kind::refused, "Server says."},
    };
    for (const auto& [name, call] : calls) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(name) + " " + failure.text);
            // A fresh transport per case keeps requests() limited to that case. It must be set
            // before makeSession because environment() copies the pointer.
            transport = std::make_shared<ScriptedTransport>();
            // The handler captures failure by reference. This holds only because runTask finishes
            // the call within the same loop iteration.
            transport->setHandler([&](const HTTPRequest&) { return failure.reply; });
            defaultAddress = failure.address;
            auto session = makeSession();
            const SignInResult<void> result = call(*session);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind(), failure.kind);
            EXPECT_EQ(result.error().errorDescription(), failure.text);
            // Only the address failure happens before any request is sent.
            EXPECT_EQ(transport->requests().empty(), failure.kind == SignInError::Kind::badAddress);
        }
    }
}

TEST_F(SessionTest, PasswordResetSendsTrimmedValuesAndLeavesTheSignInAlone) {
    // The /v1/me route keeps the email fetch of the restored sign-in from failing.
    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)},
           {"POST /v1/password/forgot", ScriptedTransport::json(200, "{}")},
           {"POST /v1/password/reset", ScriptedTransport::json(200, "{}")}});
    auto session = makeSession(stored);
    QSignalSpy storeChanged(session.get(), &Session::storeChanged);

    // forgotPassword and resetPassword need no sign-in and use the default address rather than the
    // stored server, as the URL check below shows.
    ASSERT_TRUE(runTask(session->forgotPassword(" ann@example.com\t")));
    ASSERT_TRUE(runTask(session->resetPassword("\n123456 ", " new pass ")));

    const auto& sent = transport->requests();
    // The email fetch may be recorded before or after these two, so only the last two requests are
    // checked.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2].url.toString(), "https://quilm.test:9000/v1/password/forgot");
    EXPECT_EQ(bodyOf(sent[sent.size() - 2]), JSONValue(Obj{{"email", "ann@example.com"}}));
    // The reset code is trimmed to "123456", but the new password keeps its spaces.
    EXPECT_EQ(bodyOf(sent.back()), JSONValue(Obj{{"token", "123456"}, {"password", " new pass "}}));
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->credentials(), stored);
    EXPECT_EQ(storeChanged.count(), 0);
}

// --- keeping a sign-in --------------------------------------------------------------------------

TEST_F(SessionTest, PersistSavesAdoptsAndNotifiesOnce) {
    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)}});
    auto session = makeSession();
    QSignalSpy storeChanged(session.get(), &Session::storeChanged);

    // persist is synchronous and returns its result directly. Saving, adopting the credentials and
    // one storeChanged all happen before it returns. The email arrives later from the fetch it
    // starts.
    ASSERT_TRUE(session->persist(stored));

    EXPECT_EQ(keychain->stored(), stored);
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->credentials(), stored);
    EXPECT_EQ(storeChanged.count(), 1);
    EXPECT_TRUE(AppHarness::waitFor([&] { return session->email().has_value(); }));
}

TEST_F(SessionTest, PersistWithARefusingKeychainLogsOnceAndStaysSignedOut) {
    auto session = makeSession();
    // Set after makeSession because it applies to the keychain that makeSession just created.
    keychain->failSaves = true;
    QSignalSpy storeChanged(session.get(), &Session::storeChanged);
    LogCapture log("app.quilm.app.session");

    const SignInResult<void> result = session->persist(stored);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), SignInError::Kind::keychain);
    // The failure is logged once, at critical level, without the token.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
    EXPECT_EQ(log.lines()[0].message,
              "Keychain save failed: User interaction is not allowed. (status -25308)");
    EXPECT_EQ(log.lines()[0].message.find("tok-stored"), std::string::npos);
    // A failed save leaves the session signed out with no store change and no request, so nothing
    // runs on credentials that were never saved.
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(session->credentials(), std::nullopt);
    EXPECT_EQ(storeChanged.count(), 0);
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(SessionTest, PersistWhileSignedInReplacesTheStoreAndKeepsTheOldSnapshot) {
    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)}});
    auto session = makeSession(stored);
    QPointer<QuilmStore> old = session->store();
    old->addTask(TaskDraft("Kept on disk"));
    // flush writes the snapshot now, so hasSnapshot can confirm it both before and after the
    // switch.
    old->flush();
    ASSERT_TRUE(hasSnapshot(stored));
    QSignalSpy storeChanged(session.get(), &Session::storeChanged);

    const Credentials other{QUrl("http://other.test"), "tok-2", std::string("acct-2")};
    ASSERT_TRUE(session->persist(other));

    EXPECT_EQ(storeChanged.count(), 1);
    EXPECT_NE(session->store(), old.data());
    EXPECT_EQ(session->credentials(), other);
    EXPECT_EQ(keychain->stored(), other);
    // Switching accounts through persist keeps the previous account's snapshot, unlike signOut and
    // deleteAccount, which erase it.
    EXPECT_TRUE(hasSnapshot(stored));
    // The old store is released with deleteLater, so it stays alive until the DeferredDelete in
    // settle runs.
    EXPECT_TRUE(old) << "views still bound to the old store keep it until the next turn";
    settle();
    EXPECT_FALSE(old);
}

TEST_F(SessionTest, EmailNotifiesOnlyWhenItChanges) {
    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)}});
    auto session = makeSession();
    QSignalSpy emailChanged(session.get(), &Session::emailChanged);
    QSignalSpy storeChanged(session.get(), &Session::storeChanged);

    ASSERT_TRUE(session->persist(stored));
    settle();
    // persist with the same credentials still swaps the store, giving storeChanged twice, while
    // the email stays the same and emits only once.
    ASSERT_TRUE(session->persist(stored));
    settle();
    EXPECT_EQ(emailChanged.count(), 1);
    EXPECT_EQ(storeChanged.count(), 2);

    // A sign-out of a signed-out session assigns the store again: that notifies, the e-mail not.
    session->signOut();
    // The second call hits an already signed-out session. It notifies a store change again but not
    // an email change, since the email is already unset.
    session->signOut();
    EXPECT_EQ(storeChanged.count(), 4);
    EXPECT_EQ(emailChanged.count(), 2);
}

// Sign-in checks the token with GET /v1/me. If the account's zone is a UTC name and the device's
// is not, it sends PATCH /v1/me with the device zone. Adopting the sign-in then triggers the email
// fetch, the final GET. PATCH always fails here, yet those cases still sign in.
TEST_F(SessionTest, SignInWithATokenTable) {
    struct Case {
        const char* name;
        const char* server;
        QByteArray deviceZone;
        ScriptedTransport::Step me;
        std::vector<std::string> routes;
        std::optional<const char*> error; // nothing: signed in
    } cases[] = {
        {"own zone kept",
         " other.test/ ",
         "Europe/Berlin",
         ScriptedTransport::json(200, accountJSON),
         {"GET /v1/me", "GET /v1/me"},
         std::nullopt},
        {"UTC account takes the device's zone",
         "other.test",
         "Europe/Berlin",
         ScriptedTransport::json(200, utcAccountJSON),
         {"GET /v1/me", "PATCH /v1/me", "GET /v1/me"},
         std::nullopt},
        // An account stored under another of UTC's names is still on the server's default.
        {"Etc/UTC account takes the device's zone",
         "other.test",
         "Europe/Berlin",
         ScriptedTransport::json(200, accountIn("Etc/UTC")),
         {"GET /v1/me", "PATCH /v1/me", "GET /v1/me"},
         std::nullopt},
        {"Etc/Universal account takes the device's zone",
         "other.test",
         "Europe/Berlin",
         ScriptedTransport::json(200, accountIn("Etc/Universal")),
         {"GET /v1/me", "PATCH /v1/me", "GET /v1/me"},
         std::nullopt},
        {"Zulu account takes the device's zone",
         "other.test",
         "Europe/Berlin",
         ScriptedTransport::json(200, accountIn("Zulu")),
         {"GET /v1/me", "PATCH /v1/me", "GET /v1/me"},
         std::nullopt},
        {"Etc/UTC account on an Etc/UTC device sends no zone",
         "other.test",
         "Etc/UTC",
         ScriptedTransport::json(200, accountIn("Etc/UTC")),
         {"GET /v1/me", "GET /v1/me"},
         std::nullopt},
        {"Etc/GMT+5 account keeps its zone",
         "other.test",
         "Europe/Berlin",
         ScriptedTransport::json(200, accountIn("Etc/GMT+5")),
         {"GET /v1/me", "GET /v1/me"},
         std::nullopt},
        {"UTC device sends no zone",
         "other.test",
         "UTC",
         ScriptedTransport::json(200, utcAccountJSON),
         {"GET /v1/me", "GET /v1/me"},
         std::nullopt},
        // Linux names the zone by one of its aliases.
        {"Etc/UTC device sends no zone",
         "other.test",
         "Etc/UTC",
         ScriptedTransport::json(200, utcAccountJSON),
         {"GET /v1/me", "GET /v1/me"},
         std::nullopt},
        {"Etc/Universal device sends no zone",
         "other.test",
         "Etc/Universal",
         ScriptedTransport::json(200, utcAccountJSON),
         {"GET /v1/me", "GET /v1/me"},
         std::nullopt},
        {"Zulu device sends no zone",
         "other.test",
         "Zulu",
         ScriptedTransport::json(200, utcAccountJSON),
         {"GET /v1/me", "GET /v1/me"},
         std::nullopt},
        {"token refused",
         "other.test",
         "UTC",
         ScriptedTransport::json(401, R"({"error":{"code":"unauthorized","message":"No."}})"),
         {"GET /v1/me"},
         "That token was not accepted. Check it and try again."},
        {"server error",
         "other.test",
         "UTC",
         ScriptedTransport::json(503, R"({"error":{"code":"down","message":"Later."}})"),
         {"GET /v1/me"},
         "Later."},
        {"unusable address",
         "  ",
         "UTC",
         ScriptedTransport::json(200, accountJSON),
         {},
         "That does not look like a server address."},
    };
    // Each case gets its own transport, zone and session, so routes() holds only that case's
    // requests.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport = std::make_shared<ScriptedTransport>();
        zone = c.deviceZone;
        serve({{"GET /v1/me", c.me},
               {"PATCH /v1/me", ScriptedTransport::fault(Fault::transportError)}});
        auto session = makeSession();

        // The token is sent trimmed, as the Authorization check below expects "Bearer tok-api".
        const SignInResult<void> result = runTask(session->signIn(c.server, "\t tok-api \n"));
        // Lets the email fetch started by the successful sign-in be sent, so it appears in
        // routes().
        settle();

        EXPECT_EQ(routes(), c.routes);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().errorDescription(), *c.error);
            EXPECT_FALSE(session->isSignedIn());
            // A refused token, a server error or a bad address never reaches the keychain.
            EXPECT_FALSE(keychain->stored());
            continue;
        }
        ASSERT_TRUE(result) << result.error().errorDescription();
        const Credentials expected{QUrl("https://other.test"), "tok-api", std::string("acct-1")};
        EXPECT_EQ(keychain->stored(), expected);
        EXPECT_EQ(session->credentials(), expected);
        EXPECT_EQ(transport->requests()[0].header("Authorization"), "Bearer tok-api");
        // Three routes mark the cases that sent a PATCH. Its body holds only the device zone.
        if (c.routes.size() == 3) {
            EXPECT_EQ(bodyOf(transport->requests()[1]),
                      JSONValue(Obj{{"timezone", "Europe/Berlin"}}));
        }
    }
}

TEST_F(SessionTest, SignInWithARefusingKeychainFailsAfterTheServerAgreed) {
    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)}});
    auto session = makeSession();
    // The server accepts the token, so the failure shows that a refused save turns a successful
    // check into a keychain error, logged once and leaving the session signed out.
    keychain->failSaves = true;
    LogCapture log("app.quilm.app.session");
    const SignInResult<void> result = runTask(session->signIn("other.test", "tok"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), SignInError::Kind::keychain);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(session->isSignedIn());
}

// --- devices ---------------------------------------------------------------------------------

TEST_F(SessionTest, DevicesNeedASignInAndReportFailures) {
    auto signedOut = makeSession();
    // Signed out, tokens() succeeds with an empty list and revokeToken succeeds, both without
    // sending a request.
    const auto none = runTask(signedOut->tokens());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(runTask(signedOut->revokeToken(device("k2"))));
    EXPECT_TRUE(transport->requests().empty());

    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)},
           {"GET /v1/tokens",
            ScriptedTransport::json(200, R"({"tokens":[{"id":"k1","name":"Linux",)"
                                         R"("kind":"session","createdAt":"c1","current":true}]})")},
           {"DELETE /v1/tokens/k2", ScriptedTransport::reply(204)},
           {"DELETE /v1/tokens/k3",
            ScriptedTransport::json(404, R"({"error":{"code":"not_found","message":"Gone."}})")}});
    auto session = makeSession(stored);
    const auto listed = runTask(session->tokens());
    ASSERT_TRUE(listed);
    // Fields map in order onto DeviceToken. The fifth is absent from the reply and becomes
    // nullopt.
    EXPECT_EQ(*listed, (std::vector<DeviceToken>{
                           {"k1", "Linux", DeviceToken::Kind::session, "c1", std::nullopt, true}}));
    // A 204 with no body counts as success, while the 404 surfaces the server's message.
    EXPECT_TRUE(runTask(session->revokeToken(device("k2"))));
    const auto refused = runTask(session->revokeToken(device("k3")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().errorDescription(), "Gone.");
    EXPECT_EQ(transport->requests().back().header("Authorization"), "Bearer tok-stored");

    // Any request now drops, so listing fails with the offline wording.
    transport->setHandler([](const HTTPRequest&) { return ScriptedTransport::fault(Fault::drop); });
    const auto offline = runTask(session->tokens());
    ASSERT_FALSE(offline);
    EXPECT_EQ(offline.error().errorDescription(), offlineText);
}

// --- leaving ---------------------------------------------------------------------------------

TEST_F(SessionTest, SignOutWhileOfflineClearsEverythingAtOnce) {
    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)}});
    auto session = makeSession(stored);
    settle();
    ASSERT_EQ(session->emailText(), "ann@example.com");
    // Hanging makes the logout request never answer, which proves signOut does not wait for the
    // server.
    transport->setHandler([](const HTTPRequest&) { return ScriptedTransport::fault(Fault::hang); });
    session->store()->addTask(TaskDraft("Never sent"));
    // The hang keeps the new task in the outbox, so the check after sign-out shows it was
    // discarded.
    ASSERT_FALSE(session->store()->outbox().empty());
    QPointer<QuilmStore> old = session->store();
    QSignalSpy storeChanged(session.get(), &Session::storeChanged);

    // Synchronous: the keychain, the snapshot, the outbox and the email are all cleared before it
    // returns.
    session->signOut();

    EXPECT_EQ(storeChanged.count(), 1);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(session->credentials(), std::nullopt);
    EXPECT_EQ(session->email(), std::nullopt);
    EXPECT_FALSE(keychain->stored());
    EXPECT_FALSE(hasSnapshot(stored));
    EXPECT_TRUE(old->outbox().empty());
    // The logout request is still sent, with the token that was just removed.
    EXPECT_EQ(transport->requests().back().url.path(), "/v1/logout");
    EXPECT_EQ(transport->requests().back().header("Authorization"), "Bearer tok-stored");
    // Releasing the hung reply after sign-out must not bring the sign-in back.
    transport->releaseHung();
    settle();
    EXPECT_FALSE(session->isSignedIn());
}

TEST_F(SessionTest, DeleteAccountRefusedKeepsEverythingAndDoneClearsWithoutLogout) {
    serve({{"GET /v1/me", ScriptedTransport::json(200, accountJSON)},
           {"POST /v1/tasks", ScriptedTransport::fault(Fault::hang)},
           {"DELETE /v1/me", ScriptedTransport::json(
                                 403, R"({"error":{"code":"forbidden","message":"Not now."}})")}});
    auto session = makeSession(stored);
    settle();
    session->store()->addTask(TaskDraft("Unsent"));
    QuilmStore* store = session->store();

    // A refused deletion changes nothing: same store, saved credentials, pending outbox, snapshot
    // and email.
    const SignInResult<void> refused = runTask(session->deleteAccount());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().errorDescription(), "Not now.");
    EXPECT_EQ(session->store(), store);
    EXPECT_EQ(keychain->stored(), stored);
    EXPECT_EQ(store->outbox().size(), 1u);
    store->flush();
    EXPECT_TRUE(hasSnapshot(stored));
    EXPECT_EQ(session->emailText(), "ann@example.com");

    // Only DELETE /v1/me is routed now, so any other request would drop.
    serve({{"DELETE /v1/me", ScriptedTransport::reply(204)}});
    // A successful deletion clears everything, as sign-out does, but never sends POST /v1/logout,
    // as the loop over routes() checks.
    ASSERT_TRUE(runTask(session->deleteAccount()));
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_FALSE(keychain->stored());
    EXPECT_FALSE(hasSnapshot(stored));
    EXPECT_EQ(session->email(), std::nullopt);
    for (const std::string& sent : routes())
        EXPECT_NE(sent, "POST /v1/logout");
    transport->releaseHung();
}

// --- tasks that outlive what they started on --------------------------------------------------

TEST_F(SessionTest, ALateEmailOfAnEndedSignInIsDropped) {
    ScriptedTransport::Step late = ScriptedTransport::json(200, accountJSON);
    // The email fetch of the restored sign-in is delayed by 20 ms. The sign-in ends and a new one
    // begins before that reply arrives.
    late.delay = std::chrono::milliseconds(20);
    serve({{"GET /v1/me", late}});
    auto session = makeSession(stored);
    session->signOut();
    const Credentials next{QUrl("http://quilm.test"), "tok-next", std::string("acct-2")};
    // The new sign-in's email fetch fails, so any email seen afterwards could only come from the
    // old reply.
    serve({{"GET /v1/me", ScriptedTransport::json(404, R"({"error":{"code":"gone"}})")}});
    ASSERT_TRUE(session->persist(next));
    // 60 ms outlasts the 20 ms delay, so the old reply has arrived. It must be ignored because its
    // sign-in ended.
    QTest::qWait(60);
    EXPECT_EQ(session->email(), std::nullopt);
}

TEST_F(SessionTest, ASessionDestroyedWhileATaskWaitsEndsTheTaskQuietly) {
    // Delays both replies so the session can be destroyed while both tasks still wait.
    auto later = [](ScriptedTransport::Step step) {
        step.delay = std::chrono::milliseconds(30);
        return step;
    };
    serve({{"GET /v1/me", later(ScriptedTransport::json(200, accountJSON))},
           {"DELETE /v1/me", later(ScriptedTransport::reply(204))}});
    auto session = makeSession(stored);
    std::optional<SignInResult<void>> signIn, deletion;
    // Takes ownership of a task and stores its result once it finishes, so the test can observe
    // tasks whose session no longer exists.
    auto record = [](QCoro::Task<SignInResult<void>> task,
                     std::optional<SignInResult<void>>& into) -> QCoro::Task<void> {
        into = co_await std::move(task);
    };
    record(session->signIn("other.test", "tok"), signIn);
    record(session->deleteAccount(), deletion);
    // The tasks outlive the session here. Neither may touch it after destruction.
    session.reset();

    ASSERT_TRUE(AppHarness::waitFor([&] { return signIn && deletion; }));
    // With the session gone, the sign-in reports failure while the deletion the server accepted
    // reports success. The keychain keeps the stored credentials, so no local clearing happened
    // after destruction.
    EXPECT_FALSE(*signIn);
    EXPECT_TRUE(*deletion);
    EXPECT_EQ(keychain->stored(), stored);
}

} // namespace
} // namespace quilm::test
