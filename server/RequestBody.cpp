#include "RequestBody.h"

#include <cctype>

namespace quilm::server {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool looksLikeDay(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || dash < 4 || text.size() != dash + 6 ||
        text[dash + 3] != '-')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != dash && i != dash + 3 && std::isdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

std::string shortened(std::string message) {
    constexpr std::size_t most = 300;
    if (message.size() <= most)
        return message;
    std::size_t cut = most;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
        --cut;
    message.resize(cut);
    return message + "...";
}

void checkText(const JsonIn& at, std::string_view text, std::size_t maxChars) {
    if (characterCount(text) > maxChars)
        at.fail("longer than " + std::to_string(maxChars) + " characters");
}

void checkId(const JsonIn& at, std::string_view id) {
    if (id.empty())
        at.fail("must not be empty");
    if (id.size() > limits::idBytes)
        at.fail("longer than " + std::to_string(limits::idBytes) + " bytes");
}

namespace {

// The text under `key` with its reader, or nothing when the key is missing; null fails.
std::optional<std::pair<JsonIn, std::string>> presentText(const JsonIn& in, std::string_view key) {
    std::optional<JsonIn> child = in.member(key);
    if (!child)
        return std::nullopt;
    if (child->isNull())
        child->fail("must not be null");
    std::string text = child->str();
    return std::pair{*child, std::move(text)};
}

} // namespace

std::optional<std::string> textOf(const JsonIn& in, std::string_view key, std::size_t maxChars) {
    auto found = presentText(in, key);
    if (!found)
        return std::nullopt;
    checkText(found->first, found->second, maxChars);
    return std::move(found->second);
}

std::optional<std::string> idOf(const JsonIn& in, std::string_view key) {
    auto found = presentText(in, key);
    if (!found)
        return std::nullopt;
    checkId(found->first, found->second);
    return std::move(found->second);
}

std::optional<std::optional<std::string>> clearableIdOf(const JsonIn& in, std::string_view key) {
    std::optional<JsonIn> child = in.member(key);
    if (!child)
        return std::nullopt;
    if (child->isNull())
        return std::optional<std::string>();
    std::string id = child->str();
    checkId(*child, id);
    return std::optional<std::string>(std::move(id));
}

} // namespace quilm::server
