/*
 * Wraps libsodium for the server's secrets: Argon2id password hashes, random bearer tokens and
 * reset codes, and the BLAKE2b-256 hex digest under which tokens and codes are stored. Each entry
 * point calls initCrypto first. PasswordHasher limits concurrent hashing with a counter guarded by
 * its mutex: hash and verify each hold a Slot for the whole libsodium call, block while no slot is
 * free, and wake one waiter when they finish.
 */
#include "Crypto.h"

#include "Model/Enums.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <stdexcept>

namespace quilm::server {

void initCrypto() {
    // The function-local static is initialised once, thread-safely, so racing threads run
    // sodium_init a single time; a failed result is kept, so every later call throws again.
    static const int result = sodium_init();
    if (result < 0)
        throw std::runtime_error("libsodium could not start");
}

class PasswordHasher::Slot {
public:
    explicit Slot(PasswordHasher& owner) : owner_(owner) {
        std::unique_lock lock(owner_.mutex_);
        // The predicate guards against spurious wake-ups: with parallel 4, a fifth concurrent
        // caller sleeps here until a Slot is destroyed.
        owner_.freed_.wait(lock, [this] { return owner_.free_ > 0; });
        --owner_.free_;
    }
    ~Slot() {
        {
            std::lock_guard lock(owner_.mutex_);
            ++owner_.free_;
        }
        // Notified after the lock is released, so the woken thread does not block again on the
        // mutex.
        owner_.freed_.notify_one();
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    PasswordHasher& owner_;
};

PasswordHasher::PasswordHasher(std::uint64_t opsLimit, std::size_t memLimit, unsigned parallel)
    : opsLimit_(opsLimit), memLimit_(memLimit), free_(parallel == 0 ? 1 : parallel) {
    initCrypto();
}

std::string PasswordHasher::hash(std::string_view password) {
    Slot slot(*this);
    // crypto_pwhash_str_alg writes a NUL-terminated string, so the std::string below stops at that
    // NUL.
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), opsLimit_, memLimit_,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return std::string(out.data());
}

bool PasswordHasher::verify(const std::string& stored, std::string_view password) {
    // An empty stored hash, which is what hash() returns on failure, never matches, and is refused
    // before a slot is taken.
    if (stored.empty())
        return false;
    Slot slot(*this);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string newToken() {
    initCrypto();
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // 64 bytes hold the 43 base64 characters plus the NUL that sodium_bin2base64 writes.
    std::array<char, 64> text{};
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // Wipes the raw bytes; only the encoded copy leaves this function.
    sodium_memzero(bytes.data(), bytes.size());
    return std::string(text.data());
}

std::string newResetCode() {
    initCrypto();
    std::string code;
    // randombytes_uniform draws each of the 10 characters without modulo bias.
    for (int i = 0; i < 10; ++i)
        code.push_back(
            idAlphabet[randombytes_uniform(static_cast<std::uint32_t>(idAlphabet.size()))]);
    return code;
}

std::string normalizeResetCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        // Drops white space anywhere and lower-cases, so " AB cd\n" becomes "abcd"; the unsigned
        // char casts keep isspace and tolower defined for bytes above 127.
        if (std::isspace(static_cast<unsigned char>(c)) == 0)
            code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return code;
}

std::string secretHash(std::string_view secret) {
    initCrypto();
    std::array<unsigned char, 32> digest{};
    // No key is passed, so this is a plain BLAKE2b digest of 32 bytes.
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    // 65 = 64 hex digits plus the NUL that sodium_bin2hex writes.
    std::array<char, 65> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data());
}

} // namespace quilm::server
