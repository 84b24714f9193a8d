/*
 * Turns an e-mail address into the text it is matched on: the bytes must be UTF-8 within ICU's
 * 32-bit length, then ICU's NFKC_Casefold normaliser runs directly on the UTF-8 and writes its
 * output into the key string. Any failure gives an empty key.
 */
#include "EmailKey.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/utf8.h>

namespace quilm::server {

namespace {

bool validUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT advances i past one code point and sets c negative for an ill-formed sequence.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace

std::string emailKey(std::string_view email) {
    // ICU takes lengths as int32_t, so longer text cannot be passed and gives an empty key.
    if (email.size() > 0x7fffffff || !validUTF8(email))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // The instance belongs to ICU and is never deleted here.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status))
        return {};
    std::string key;
    icu::StringByteSink<std::string> sink(&key);
    // Options 0 and no Edits: only the normalised text is wanted.
    normalizer->normalizeUTF8(
        0, icu::StringPiece(email.data(), static_cast<std::int32_t>(email.size())), sink, nullptr,
        status);
    if (U_FAILURE(status))
        return {};
    return key;
}

} // namespace quilm::server
