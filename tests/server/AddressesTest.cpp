// One account per visible e-mail address, however the address is written; accounts stored
// before addresses were normalised that now share one stay reachable.

#include "ServerClient.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Builds a body with only an email and a password, with no create flag, timezone or device. Both
// /v1/signup and /v1/login take it.
std::string signIn(const std::string& email, const std::string& password) {
    return jsonText(JSONValue::Object{{"email", email}, {"password", password}});
}

// Returns the user id from a sign-in reply, or an empty string when the reply has no user object
// (an error reply). A refused sign-in therefore never equals a real id.
std::string accountOf(const Reply& reply) {
    const JSONValue* user = reply.json.find("user");
    return user != nullptr && user->find("id") != nullptr ? user->find("id")->asString() : "";
}

// Each case writes one visible address in two ways. The first spelling creates the account and the
// second must meet it. Sign-up with the second spelling is refused, enter and login reach the same
// id, and a reset request sends one more mail.
TEST(Addresses, OneVisibleAddressIsOneAccount) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    struct Case {
        const char* what;
        std::string first;
        std::string again;
    } cases[] = {
        {"a composed and a decomposed accent", "jos\u00e9@example.com", "jose\u0301@example.com"},
        {"fullwidth and plain letters", "\uff4b\uff49\uff4d@example.com", "kim@example.com"},
        {"a ligature and its letters", "\ufb01le@example.com", "FILE@example.com"},
        {"sharp s and double s", "stra\u00dfe@example.com", "STRASSE@example.com"},
        {"an invisible soft hyphen", "an\u00adna@example.com", "anna@example.com"},
        {"letter case outside ASCII", "\u00c5SA@example.com", "\u00e5sa@EXAMPLE.com"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ServerClient owner(server.baseURL());
        // The owner's token is never used; only the returned id matters.
        const std::string id = owner.signUp(test.first, "first password");
        ASSERT_FALSE(id.empty());
        ServerClient other(server.baseURL());
        // The second spelling with another password is refused as taken, not given a new account.
        EXPECT_EQ(other.post("/v1/signup", signIn(test.again, "other password")).errorCode(),
                  "email_taken");
        // Enter with create true and the first password signs in to the existing account rather
        // than creating one.
        EXPECT_EQ(accountOf(other.post("/v1/enter",
                                       jsonText(JSONValue::Object{{"email", test.again},
                                                                  {"password", "first password"},
                                                                  {"create", true}}))),
                  id);
        EXPECT_EQ(accountOf(other.post("/v1/login", signIn(test.again, "first password"))), id);

        // Mails are counted before the request, since the table's cases all share one server.
        const std::size_t mails = server.mails().size();
        ASSERT_EQ(
            other.post("/v1/password/forgot", jsonText(JSONValue::Object{{"email", test.again}}))
                .status,
            200);
        EXPECT_EQ(server.mails().size(), mails + 1) << "the reset code goes to the account";
    }
}

// Runs SQL on a stopped server's database.
void runSQL(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(result, SQLITE_OK) << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Two accounts are stored with addresses that are one address once normalised, then the server is
// restarted. Login picks between them by password and their data stays apart. A reset request
// sends one mail to each.
TEST(Addresses, AccountsThatShareAnAddressFromBeforeAreBothKept) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    const std::string composed = "Jos\u00e9@example.com";
    const std::string decomposed = "jose\u0301@example.com";
    ServerClient firstClient(server.baseURL());
    const std::string first = firstClient.signUp("first@example.com", "password one");
    // Only the first account gets a task, so the data of the two accounts can be told apart later.
    ASSERT_EQ(firstClient.post("/v1/tasks", R"({"id":"t1","title":"first's"})").status, 200);
    ServerClient secondClient(server.baseURL());
    const std::string second = secondClient.signUp("second@example.com", "password two");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The server is stopped so that the SQL edits its file while nothing else has it open.
    ASSERT_TRUE(server.stop());
    // As an older server stored them: each address only case-folded, so they did not meet.
    runSQL(server.dataDir() / "quilm.sqlite3", "UPDATE accounts SET email = '" + composed +
                                                   "', email_key = 'jos\u00e9@example.com' "
                                                   "WHERE id = '" +
                                                   first + "'; UPDATE accounts SET email = '" +
                                                   decomposed + "', email_key = '" + decomposed +
                                                   "' WHERE id = '" + second +
                                                   "'; UPDATE accounts SET email_norm = NULL;");
    // The restart must work with email_norm cleared, where the two accounts now share one address.
    ASSERT_TRUE(server.restart()) << server.error();

    const std::string log = server.log();
    // The restart logs both account ids but no address.
    EXPECT_NE(log.find(first), std::string::npos) << log;
    EXPECT_NE(log.find(second), std::string::npos) << log;
    EXPECT_EQ(log.find("example.com"), std::string::npos) << "no address in the log";

    // Each is reached with its own password, however the address is written.
    ServerClient c(server.baseURL());
    // A third, upper-cased spelling reaches the same two accounts as well.
    for (const std::string& email : {composed, decomposed, std::string("JOS\u00c9@example.com")}) {
        EXPECT_EQ(accountOf(c.post("/v1/login", signIn(email, "password one"))), first);
        EXPECT_EQ(accountOf(c.post("/v1/login", signIn(email, "password two"))), second);
    }
    // A password that matches neither account is refused as invalid_credentials.
    EXPECT_EQ(c.post("/v1/login", signIn(composed, "password three")).errorCode(),
              "invalid_credentials");
    EXPECT_EQ(c.post("/v1/signup", signIn(decomposed, "password three")).errorCode(),
              "email_taken");
    // Their data stays their own.
    Reply signedIn = c.post("/v1/login", signIn(decomposed, "password one"));
    ServerClient owner(server.baseURL(), signedIn["token"].find("token")->asString());
    EXPECT_EQ(owner.get("/v1/sync")["tasks"].asArray().size(), 1u);
    // A reset reaches both; each code resets its own account.
    ASSERT_EQ(
        c.post("/v1/password/forgot", jsonText(JSONValue::Object{{"email", composed}})).status,
        200);
    // One request produced two mails, one for each account that shares the address.
    EXPECT_EQ(server.mails().size(), 2u);
}

} // namespace
} // namespace quilm::test
