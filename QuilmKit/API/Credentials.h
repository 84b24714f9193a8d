#pragma once

// What a signed-in device remembers between launches: the server, the bearer token and the
// account, kept as one JSON text in the keychain.

#include "Model/JSON.h"

#include <QUrl>

#include <optional>
#include <string>

namespace quilm {

struct Credentials {
    QUrl baseURL;
    std::string token;
    std::optional<std::string> accountID;

    // The file name (without extension) of the account's local snapshot: host, port and account
    // id with every user-perceived character that is not a letter, a number, "-" or "." turned
    // into "_"; "default" without an account id.
    std::string cacheName() const;

    bool operator==(const Credentials&) const = default;
};

// Written as {"baseURL", "token", "accountID" when known}; an address that does not parse as a
// URL fails the decoding.
template <> struct JSONCodec<Credentials> {
    static Credentials read(const JSONIn& in);
    static void write(JSONWriter& out, const Credentials& value);
};

} // namespace quilm
