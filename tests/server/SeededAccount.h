#pragma once

// A large account written straight into a server's database before the server starts: far
// quicker than as many requests. For the tests and the load figures.

#include "Accounts.h"
#include "Crypto.h"
#include "Mailer.h"
#include "SQLiteStorage.h"

#include "Model/JSON.h"
#include "Model/JSONValue.h"
#include "Model/Records.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quilm::test {

// Makes `email`'s account with `tasks` open tasks ("t0", "t1", ...) in the database file; gives
// the account's bearer token, or nothing when that failed.
inline std::optional<std::string> seedAccount(const std::filesystem::path& database,
                                              const std::string& email, int tasks) {
    using namespace quilm::server;
    initCrypto();
    SQLiteStorage storage(database);
    PasswordHasher hasher(1, 8192);
    Mailer mailer(std::nullopt, systemClock());
    Accounts accounts(storage, hasher, mailer, systemClock());
    auto signedIn = accounts.signIn(
        SignInMode::signup, R"({"email":")" + email + R"(","password":"seeded password"})", "");
    if (!signedIn)
        return std::nullopt;
    auto json = decodeJSON<JSONValue>(*signedIn);
    if (!json)
        return std::nullopt;
    const std::string account = json->find("user")->find("id")->asString();
    auto tx = storage.records(account, Storage::Access::write);
    for (int n = 0; n < tasks; ++n) {
        QuilmTask task;
        task.id = "t" + std::to_string(n);
        task.title = "Task number " + std::to_string(n) + " with a title of some length";
        task.notes = "A few words of notes";
        task.tags = {"work", "later"};
        task.position = n;
        task.createdAt = task.updatedAt = "2026-01-01T00:00:00.000Z";
        task.rev = 1;
        tx->put(task);
    }
    tx->setRev(1);
    tx->commit();
    return json->find("token")->find("token")->asString();
}

} // namespace quilm::test
