#pragma once

// Password hashes (Argon2id), bearer tokens and reset codes. Tokens and codes are stored only as
// their BLAKE2b hash: they are long random texts, so a fast hash is enough to make a stolen
// database useless for signing in.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace quilm::server {

// Must run before any other libsodium call; safe to call again.
void initCrypto();

class PasswordHasher {
public:
    // At most `parallel` hashes run at once: each takes `memLimit` bytes, and a burst of sign-ins
    // must not take the machine's memory.
    PasswordHasher(std::uint64_t opsLimit, std::size_t memLimit, unsigned parallel = 4);

    // Empty text when libsodium could not get the memory.
    std::string hash(std::string_view password);
    bool verify(const std::string& stored, std::string_view password);

private:
    class Slot;
    std::uint64_t opsLimit_;
    std::size_t memLimit_;
    unsigned free_;
    std::mutex mutex_;
    std::condition_variable freed_;
};

// 32 random bytes as URL-safe base64 without padding (43 characters).
std::string newToken();

// 10 characters of the record-id alphabet (50 bits): short enough to type from an e-mail.
std::string newResetCode();

// What a typed code becomes before it is hashed: without white space, lower-cased.
std::string normalizeResetCode(std::string_view typed);

// Hex BLAKE2b-256 of a token or code: the only form in which they are stored.
std::string secretHash(std::string_view secret);

} // namespace quilm::server
