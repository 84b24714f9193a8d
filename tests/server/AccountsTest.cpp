// Accounts, sign-in, tokens and password resets, against a real server over HTTP.

#include "ServerClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <QDateTime>
#include <QTimeZone>

namespace quilm::test {
namespace {

// gtest builds a new fixture for each test, so every test gets its own ServerProcess with no
// accounts in it. SetUp starts it, and a failed start ends the test with the server's error text.
class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error(); }

    // Each call returns a separate client built from the base URL alone. Tests use these as
    // distinct devices, or as a caller with nothing signed in.
    ServerClient client() { return ServerClient(server.baseURL()); }

    // Builds the JSON body that /v1/enter and /v1/login take. The timezone defaults to "UTC" and
    // the device name is always "Mac", so only the address, the password and the create flag vary
    // between cases.
    static std::string entry(const std::string& email, const std::string& password, bool create,
                             const std::string& timezone = "UTC") {
        return jsonText(JSONValue::Object{{"email", email},
                                          {"password", password},
                                          {"create", create},
                                          {"timezone", timezone},
                                          {"device", "Mac"}});
    }

    ServerProcess server;
};

TEST_F(AccountsTest, EnterCreatesThenSignsInWithTrimmedCaseFreeEmail) {
    ServerClient c = client();
    // The address carries outer spaces and mixed case. The expected stored email is trimmed but
    // keeps its case.
    Reply created = c.post("/v1/enter", entry("  Ada@Example.COM ", "correct horse", true));
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string id = created["user"].find("id")->asString();
    EXPECT_EQ(created["user"].find("email")->asString(), "Ada@Example.COM");
    EXPECT_FALSE(created["token"].find("token")->asString().empty());

    // Signs in with an all-lower-case spelling and create false. The same account id must come
    // back.
    Reply again = c.post("/v1/enter", entry("ada@example.com", "correct horse", false));
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again["user"].find("id")->asString(), id);
    // Every sign-in issues a token of its own, even for the same account and the same device name.
    EXPECT_NE(again["token"].find("token")->asString(), created["token"].find("token")->asString());

    // Asking to create an account that exists signs in to it.
    Reply existing = c.post("/v1/enter", entry("ADA@example.com", "correct horse", true));
    ASSERT_EQ(existing.status, 200) << existing.body;
    EXPECT_EQ(existing["user"].find("id")->asString(), id);
}

// Each row gives a path, a body, and the status and error code the server must answer with. Bad
// credentials give 401, unknown addresses give 404 and a taken address gives 409. Malformed input
// gives 400: a short password, an invalid address, fields of the wrong JSON type, a missing email,
// a non-object body and text that is not JSON.
TEST_F(AccountsTest, SignInRefusals) {
    ServerClient c = client();
    // Creates bob's account with the password "correct horse"; the rows below expect that
    // password.
    ASSERT_FALSE(c.signUp("bob@example.com").empty());
    // This login body has no create, timezone or device field, and its password does not match
    // bob's.
    const std::string noCreate =
        jsonText(JSONValue::Object{{"email", "bob@example.com"}, {"password", "password two"}});
    struct Case {
        const char* path;
        std::string body;
        int status;
        const char* code;
    } cases[] = {
        {"/v1/enter", entry("bob@example.com", "wrong password", false), 401,
         "invalid_credentials"},
        {"/v1/enter", entry("nobody@example.com", "correct horse", false), 404, "no_account"},
        {"/v1/login", noCreate, 401, "invalid_credentials"},
        {"/v1/login",
         jsonText(JSONValue::Object{{"email", "nobody@example.com"}, {"password", "12345678"}}),
         404, "no_account"},
        {"/v1/signup", entry("BOB@example.com", "correct horse", true), 409, "email_taken"},
        {"/v1/enter", entry("bob@example.com", "short", true), 400, "invalid_request"},
        {"/v1/enter", entry("not an email", "correct horse", true), 400, "invalid_request"},
        {"/v1/enter", entry("bob@localhost", "correct horse", true), 400, "invalid_request"},
        {"/v1/enter", R"({"email":"bob@example.com","password":12345678})", 400, "invalid_request"},
        {"/v1/enter", R"({"email":"bob@example.com","password":"12345678","create":"yes"})", 400,
         "invalid_request"},
        {"/v1/enter", R"({"password":"12345678"})", 400, "invalid_request"},
        {"/v1/enter", R"(["bob@example.com"])", 400, "invalid_request"},
        {"/v1/enter", "{not json", 400, "invalid_request"},
    };
    for (const Case& test : cases) {
        // Many rows share a path, so each failure is labelled with the path and the full request
        // body.
        SCOPED_TRACE(std::string(test.path) + " " + test.body);
        Reply reply = c.post(test.path, test.body);
        EXPECT_EQ(reply.status, test.status) << reply.body;
        EXPECT_EQ(reply.errorCode(), test.code);
        // A refusal must carry a readable message as well as the machine code.
        EXPECT_FALSE(reply["error"].find("message")->asString().empty());
    }
}

// Checks that /v1/signup and /v1/login return the same user object that /v1/enter returns. It then
// checks that each token is listed under the device name given when it was made.
TEST_F(AccountsTest, SignupAndLoginAnswerLikeEnter) {
    ServerClient c = client();
    Reply signedUp = c.post("/v1/signup", jsonText(JSONValue::Object{{"email", "cy@example.com"},
                                                                     {"password", "correct horse"},
                                                                     {"timezone", "Europe/Berlin"},
                                                                     {"device", "Laptop"}}));
    ASSERT_EQ(signedUp.status, 200) << signedUp.body;
    Reply loggedIn = c.post("/v1/login", jsonText(JSONValue::Object{{"email", "cy@example.com"},
                                                                    {"password", "correct horse"},
                                                                    {"device", "Phone"}}));
    ASSERT_EQ(loggedIn.status, 200) << loggedIn.body;
    // The whole user object is compared, so its id, email and timezone must all match.
    EXPECT_EQ(loggedIn["user"], signedUp["user"]);

    c.setToken(loggedIn["token"].find("token")->asString());
    Reply tokens = c.get("/v1/tokens");
    ASSERT_EQ(tokens.status, 200) << tokens.body;
    std::vector<std::string> names;
    for (const JSONValue& token : tokens["tokens"].asArray())
        names.push_back(token.find("name")->asString());
    // The signup token ("Laptop") comes before the login token ("Phone") in the listing, which is
    // the order they were made in.
    EXPECT_EQ(names, (std::vector<std::string>{"Laptop", "Phone"}));
}

TEST_F(AccountsTest, MeReportsTheAccountAndItsDay) {
    ServerClient c = client();
    // Enter does not set the client's token, so a login follows to get one for the /v1/me calls.
    ASSERT_EQ(
        c.post("/v1/enter", entry("dee@example.com", "correct horse", true, "Pacific/Kiritimati"))
            .status,
        200);
    Reply signedIn = c.post("/v1/login", jsonText(JSONValue::Object{{"email", "dee@example.com"},
                                                                    {"password", "correct horse"},
                                                                    {"device", "Mac"}}));
    c.setToken(signedIn["token"].find("token")->asString());

    Reply me = c.get("/v1/me");
    ASSERT_EQ(me.status, 200) << me.body;
    EXPECT_EQ(me["email"].asString(), "dee@example.com");
    EXPECT_EQ(me["timezone"].asString(), "Pacific/Kiritimati");
    // A new account has not proven its address, and the reply carries no name field at all.
    EXPECT_EQ(me["emailVerified"], JSONValue(false));
    EXPECT_EQ(me.json.find("name"), nullptr);
    // UTC+14: the account's day runs ahead of UTC's for most of the day.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The expected date is worked out with Qt's time zone data for Kiritimati (UTC+14). The
    // server's "today" must use the account's zone, not UTC.
    const std::string there =
        now.toTimeZone(QTimeZone("Pacific/Kiritimati")).date().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(me["today"].asString(), there);

    // PATCH /v1/me changes only the timezone, and the reply already shows the new value.
    Reply changed = c.patch("/v1/me", R"({"timezone":"America/New_York"})");
    ASSERT_EQ(changed.status, 200) << changed.body;
    EXPECT_EQ(changed["timezone"].asString(), "America/New_York");
    EXPECT_EQ(c.get("/v1/me")["timezone"].asString(), "America/New_York");

    // An unknown zone name is refused with invalid_request. The following GET shows that the
    // stored zone stayed America/New_York.
    Reply unknown = c.patch("/v1/me", R"({"timezone":"Mars/Olympus_Mons"})");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.errorCode(), "invalid_request");
    EXPECT_EQ(c.get("/v1/me")["timezone"].asString(), "America/New_York");
}

// At sign-up an unknown zone does not refuse the request, unlike the PATCH above. The account is
// created with "UTC".
TEST_F(AccountsTest, AnUnknownTimeZoneAtSignUpBecomesUtc) {
    ServerClient c = client();
    Reply created =
        c.post("/v1/enter", entry("eve@example.com", "correct horse", true, "Nowhere/X"));
    ASSERT_EQ(created.status, 200);
    c.setToken(created["token"].find("token")->asString());
    EXPECT_EQ(c.get("/v1/me")["timezone"].asString(), "UTC");
}

TEST_F(AccountsTest, EveryDataCallNeedsAKnownToken) {
    ServerClient c = client();
    ASSERT_FALSE(c.signUp("fay@example.com").empty());
    const std::string good = c.token();
    // Five bad Authorization values are tried: no header at all, the scheme without a token, a
    // token the server never issued, a valid token under the Basic scheme, and a valid token with
    // no scheme.
    for (const std::string& header :
         {std::string(), std::string("Bearer"), std::string("Bearer nonsense"),
          std::string("Basic ") + good, good}) {
        SCOPED_TRACE(header);
        httplib::Client raw(server.baseURL());
        httplib::Headers headers;
        // An empty value stands for sending no Authorization header at all.
        if (!header.empty())
            headers.emplace("Authorization", header);
        // Every data path must refuse each bad header, not just /v1/me.
        for (const char* path : {"/v1/me", "/v1/sync", "/v1/tokens", "/v1/tasks"}) {
            auto reply = raw.Get(path, headers);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 401) << path;
            // The quotes make the search match "unauthorized" as a JSON string value in the body.
            EXPECT_NE(reply->body.find("\"unauthorized\""), std::string::npos);
        }
    }
    // The scheme is not case-sensitive.
    httplib::Client raw(server.baseURL());
    // "bearer" is written in lower case, with the same token that was refused above when sent bare
    // or under Basic.
    auto reply = raw.Get("/v1/me", {{"Authorization", "bearer " + good}});
    EXPECT_EQ(reply->status, 200);
}

// Three tokens exist for one account. The laptop's session comes from signUp, the phone's from a
// login, and an API token is made by the laptop. The test checks how they are listed, revoked and
// logged out.
TEST_F(AccountsTest, TokensAreListedMadeAndRevoked) {
    ServerClient laptop = client();
    ASSERT_FALSE(laptop.signUp("gus@example.com").empty());
    ServerClient phone = client();
    Reply signedIn =
        phone.post("/v1/login", jsonText(JSONValue::Object{{"email", "gus@example.com"},
                                                           {"password", "correct horse"},
                                                           {"device", "Phone"}}));
    phone.setToken(signedIn["token"].find("token")->asString());

    // A made token is of kind "api". It is not the asking token, so current is false, and it has
    // never been used, so lastUsedAt is absent. Its secret comes back once, as the "token" string.
    Reply made = laptop.post("/v1/tokens", R"({"name":"Backup script"})");
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(made["kind"].asString(), "api");
    EXPECT_EQ(made["current"], JSONValue(false));
    EXPECT_EQ(made.json.find("lastUsedAt"), nullptr);
    // Uses the new API token from a client of its own, to show that it works at once.
    ServerClient script(server.baseURL(), made["token"].asString());
    ASSERT_EQ(script.get("/v1/me").status, 200);

    Reply listed = laptop.get("/v1/tokens");
    ASSERT_EQ(listed.status, 200);
    const JSONValue::Array& tokens = listed["tokens"].asArray();
    // The listing holds the three tokens: the laptop session, the phone login and the API token.
    ASSERT_EQ(tokens.size(), 3u);
    int current = 0;
    for (const JSONValue& token : tokens) {
        // Listings show metadata only. The secret is returned only when a token is made.
        EXPECT_EQ(token.find("token"), nullptr) << "a listed token must not carry its secret";
        // Exactly one entry must be marked current: the laptop's own session, named "Test" by
        // signUp.
        if (token.find("current")->asBool()) {
            ++current;
            EXPECT_EQ(token.find("name")->asString(), "Test");
            EXPECT_EQ(token.find("kind")->asString(), "session");
        }
    }
    EXPECT_EQ(current, 1);

    // Revoking the phone's token ends it; an unknown id is 404.
    std::string phoneId;
    for (const JSONValue& token : tokens)
        if (token.find("name")->asString() == "Phone")
            phoneId = token.find("id")->asString();
    // Revoking by id stops the phone's token working at once. A second revoke of the same id is
    // not_found.
    EXPECT_EQ(laptop.del("/v1/tokens/" + phoneId).status, 200);
    EXPECT_EQ(phone.get("/v1/me").status, 401);
    EXPECT_EQ(laptop.del("/v1/tokens/" + phoneId).errorCode(), "not_found");
    // A token name must be present and non-empty.
    EXPECT_EQ(laptop.post("/v1/tokens", R"({"name":""})").errorCode(), "invalid_request");
    EXPECT_EQ(laptop.post("/v1/tokens", R"({})").errorCode(), "invalid_request");

    // Logging out ends only the asking token.
    EXPECT_EQ(laptop.post("/v1/logout", "").status, 200);
    EXPECT_EQ(laptop.get("/v1/me").status, 401);
    EXPECT_EQ(script.get("/v1/me").status, 200);
}

TEST_F(AccountsTest, AnotherAccountsTokenCannotBeRevoked) {
    ServerClient a = client();
    ServerClient b = client();
    ASSERT_FALSE(a.signUp("hal@example.com").empty());
    ASSERT_FALSE(b.signUp("ian@example.com").empty());
    // b's account has a single token, the session from its signUp, so index 0 is its id.
    const std::string bTokenId = b.get("/v1/tokens")["tokens"].asArray()[0].find("id")->asString();
    // Another account's token id answers 404, the same as an id that does not exist. b's session
    // is left untouched.
    EXPECT_EQ(a.del("/v1/tokens/" + bTokenId).status, 404);
    EXPECT_EQ(b.get("/v1/me").status, 200);
}

TEST_F(AccountsTest, DeletingTheAccountRemovesItsDataAndFreesTheEmail) {
    ServerClient c = client();
    ASSERT_FALSE(c.signUp("jo@example.com").empty());
    // Gives the account a task, so the later sync on the reused address can show it did not carry
    // over.
    ASSERT_EQ(c.post("/v1/tasks", R"({"id":"t1","title":"mine"})").status, 200);
    EXPECT_EQ(c.del("/v1/me").status, 200);
    EXPECT_EQ(c.get("/v1/me").status, 401);
    // After deletion the address counts as unknown (404), not as a wrong password.
    EXPECT_EQ(client().post("/v1/login", entry("jo@example.com", "correct horse", false)).status,
              404);

    ServerClient again = client();
    // The freed address can be signed up again. The new account starts with no tasks from the old
    // one.
    ASSERT_FALSE(again.signUp("jo@example.com").empty());
    Reply pull = again.get("/v1/sync");
    EXPECT_TRUE(pull["tasks"].asArray().empty()) << pull.body;
}

// Whether any of the database's files holds `text`.
bool onDisk(const std::filesystem::path& dataDir, const std::string& text) {
    // Reads the main database file and its write-ahead log as raw bytes and searches them for the
    // plain text. A file that does not exist reads as empty and so never matches.
    for (const char* name : {"quilm.sqlite3", "quilm.sqlite3-wal"}) {
        std::ifstream file(dataDir / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Two accounts share the database. One is deleted after editing a task, and its text must not be
// found in either file afterwards. The other account's data must stay.
TEST_F(AccountsTest, ADeletedAccountsTextIsGoneFromTheDisk) {
    ServerClient stays = client();
    ASSERT_FALSE(stays.signUp("stays@example.com").empty());
    // The kept account's title is checked after the deletion, to show it still sits on disk.
    ASSERT_EQ(stays.post("/v1/tasks", R"({"id":"kept","title":"Stays on disk"})").status, 200);
    ServerClient c = client();
    ASSERT_FALSE(c.signUp("leaving@example.com").empty());
    const std::string notes(3000, 'n'); // long enough to need pages of its own
    for (const char* id : {"a1", "a2", "a3"})
        ASSERT_EQ(c.post("/v1/tasks", std::string(R"({"id":")") + id +
                                          R"(","title":"Secret plan )" + id + R"(","notes":")" +
                                          notes + R"("})")
                      .status,
                  200);
    // An edit leaves the old text behind in the page it moved from.
    ASSERT_EQ(c.patch("/v1/tasks/a1", R"({"title":"Renamed plan"})").status, 200);
    // The stale title is seen on disk before the deletion, so its absence afterwards shows that
    // the deletion cleared it.
    ASSERT_TRUE(onDisk(server.dataDir(), "Secret plan a1"));

    ASSERT_EQ(c.del("/v1/me").status, 200);
    // Old and new titles, an untouched title and the address's local part must all be absent from
    // both files.
    for (const char* text : {"Secret plan a1", "Secret plan a2", "Renamed plan", "leaving@example"})
        EXPECT_FALSE(onDisk(server.dataDir(), text)) << text;
    EXPECT_TRUE(onDisk(server.dataDir(), "Stays on disk"));
    EXPECT_EQ(stays.get("/v1/sync")["tasks"].asArray().size(), 1u);
}

// Covers the mailed reset code. A request for an unknown address sends no mail, a wrong code and a
// short password are refused, and the code works once. A reset ends the account's tokens, replaces
// the password and marks the address verified.
TEST_F(AccountsTest, PasswordResetWithTheMailedCode) {
    ServerClient c = client();
    ASSERT_FALSE(c.signUp("kim@example.com", "old password").empty());
    ServerClient other = client();
    ASSERT_FALSE(other.signUp("lee@example.com").empty());

    // The same answer whether or not there is an account; mail only for a real one.
    EXPECT_EQ(client().post("/v1/password/forgot", R"({"email":"nobody@example.com"})").status,
              200);
    EXPECT_TRUE(server.mails().empty());
    // A leading space and capitals still find kim's account, and exactly one mail is recorded.
    EXPECT_EQ(client().post("/v1/password/forgot", R"({"email":" KIM@example.com"})").status, 200);
    ASSERT_EQ(server.mails().size(), 1u);
    const std::optional<std::string> code = server.latestResetCode("kim@example.com");
    ASSERT_TRUE(code);

    Reply wrongCode =
        client().post("/v1/password/reset", R"({"token":"0000000000","password":"new password"})");
    EXPECT_EQ(wrongCode.status, 400);
    EXPECT_EQ(wrongCode.errorCode(), "invalid_token");
    // A short password is refused without spending the code.
    Reply shortPassword = client().post(
        "/v1/password/reset", jsonText(JSONValue::Object{{"token", *code}, {"password", "short"}}));
    EXPECT_EQ(shortPassword.errorCode(), "invalid_request");

    const std::string reset =
        jsonText(JSONValue::Object{{"token", *code}, {"password", "new password"}});
    // This uses the same code that the short-password request carried, which shows that the
    // refusal did not spend it.
    ASSERT_EQ(client().post("/v1/password/reset", reset).status, 200);
    // Every token of the reset account is ended, so c's session from signUp now gets 401.
    EXPECT_EQ(c.get("/v1/me").status, 401) << "every token of the account ends";
    EXPECT_EQ(other.get("/v1/me").status, 200) << "other accounts keep theirs";
    // The code works once. Sending the same body again gives invalid_token.
    EXPECT_EQ(client().post("/v1/password/reset", reset).errorCode(), "invalid_token");

    EXPECT_EQ(client().post("/v1/login", entry("kim@example.com", "old password", false)).status,
              401);
    Reply signedIn = client().post("/v1/login", entry("kim@example.com", "new password", false));
    ASSERT_EQ(signedIn.status, 200);
    ServerClient fresh(server.baseURL(), signedIn["token"].find("token")->asString());
    // Completing a reset with the mailed code marks the address as verified.
    EXPECT_EQ(fresh.get("/v1/me")["emailVerified"], JSONValue(true));
}

TEST_F(AccountsTest, AnOlderCodeDiesWithTheReset) {
    ServerClient c = client();
    ASSERT_FALSE(c.signUp("max@example.com").empty());
    ASSERT_EQ(client().post("/v1/password/forgot", R"({"email":"max@example.com"})").status, 200);
    // latestResetCode with no address gives the most recent code of any account, here max's first.
    const std::string first = *server.latestResetCode();
    ASSERT_EQ(client().post("/v1/password/forgot", R"({"email":"max@example.com"})").status, 200);
    const std::string second = *server.latestResetCode();
    // A second request issues a new code; the test then uses that second code.
    ASSERT_NE(first, second);
    // Typed codes may carry spaces and capitals.
    std::string typed = " " + second + " ";
    // Upper-cases the whole code along with its surrounding spaces, as a user might type it.
    for (char& ch : typed)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(client()
                  .post("/v1/password/reset",
                        jsonText(JSONValue::Object{{"token", typed}, {"password", "new password"}}))
                  .status,
              200);
    // Once the second code is used, the first one no longer works either.
    EXPECT_EQ(client()
                  .post("/v1/password/reset",
                        jsonText(JSONValue::Object{{"token", first}, {"password", "other one"}}))
                  .errorCode(),
              "invalid_token");
}

// Ten wrong passwords for one address block even the correct password with 429 too_many_attempts.
// The block also applies to /v1/enter with the address in other case. A token issued before the
// block keeps working.
TEST_F(AccountsTest, RepeatedWrongPasswordsAreSlowedDownPerEmail) {
    ServerClient c = client();
    ASSERT_FALSE(c.signUp("ned@example.com").empty());
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(client().post("/v1/login", entry("ned@example.com", "wrong guess", false)).status,
                  401);
    Reply blocked = client().post("/v1/login", entry("ned@example.com", "correct horse", false));
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.errorCode(), "too_many_attempts");
    EXPECT_EQ(client().post("/v1/enter", entry("NED@example.com", "correct horse", false)).status,
              429);
    EXPECT_EQ(c.get("/v1/me").status, 200) << "signed-in devices carry on";
}

// Ten accounts each get one wrong password, all from the test's own address. Since no single email
// failed twice, the 429s that follow must come from a count kept per address.
TEST_F(AccountsTest, RepeatedFailuresFromOneAddressAreSlowedDown) {
    for (int i = 0; i < 10; ++i) {
        const std::string email = "user" + std::to_string(i) + "@example.com";
        ServerClient owner = client();
        ASSERT_FALSE(owner.signUp(email).empty());
        ASSERT_EQ(client().post("/v1/login", entry(email, "wrong guess", false)).status, 401);
    }
    ServerClient late = client();
    // The blocked request is a sign-up for a new address, so the block is not tied to any account.
    EXPECT_EQ(late.post("/v1/enter", entry("new@example.com", "correct horse", true)).status, 429);
    // Guessing reset codes counts against the address too.
    EXPECT_EQ(client()
                  .post("/v1/password/reset", R"({"token":"abcdefghjk","password":"new password"})")
                  .status,
              429);
}

// Runs sign-up, a token use, a reset and a login, then reads the server log. Neither password, the
// session token, the reset code nor the email address may appear in it.
TEST_F(AccountsTest, TheLogHoldsNoSecrets) {
    ServerClient c = client();
    ASSERT_FALSE(c.signUp("ora@example.com", "secret password 1").empty());
    const std::string token = c.token();
    ASSERT_EQ(c.get("/v1/me").status, 200);
    ASSERT_EQ(client().post("/v1/password/forgot", R"({"email":"ora@example.com"})").status, 200);
    const std::string code = *server.latestResetCode();
    ASSERT_EQ(
        client()
            .post("/v1/password/reset",
                  jsonText(JSONValue::Object{{"token", code}, {"password", "secret password 2"}}))
            .status,
        200);
    ASSERT_EQ(
        client().post("/v1/login", entry("ora@example.com", "secret password 2", false)).status,
        200);
    // A request's line is written once its reply has gone out, so it may trail the reply, and
    // the lines of two connections' requests may come in either order.
    std::string log = server.log();
    const auto logged = [&](const char* line) { return log.find(line) != std::string::npos; };
    // Polls the log up to 500 times at 20 ms, about ten seconds, until the reset and the login
    // lines have both arrived.
    for (int tries = 0;
         tries < 500 && !(logged("POST /v1/password/reset 200") && logged("POST /v1/login 200"));
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = server.log();
    }
    EXPECT_TRUE(logged("POST /v1/password/reset 200")) << log;
    // "secret password" is the common prefix of the old and the new password, so one search covers
    // both.
    for (const std::string& secret :
         {std::string("secret password"), token, code, std::string("ora@example.com")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// With mail turned off, forgot still answers 200, and the log says that no e-mail is sent.
TEST(AccountsWithoutMail, ForgotStillAnswersAndTheServerSaysNoMailIsSent) {
    ServerProcess::Options options;
    options.mail = false;
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    ServerClient c(server.baseURL());
    ASSERT_FALSE(c.signUp("pat@example.com").empty());
    EXPECT_EQ(c.post("/v1/password/forgot", R"({"email":"pat@example.com"})").status, 200);
    EXPECT_NE(server.log().find("no e-mail is sent"), std::string::npos) << server.log();
}

} // namespace
} // namespace quilm::test
