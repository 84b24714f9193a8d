#include "Model/Limits.h"

namespace quilm {

namespace {

bool startsCodePoint(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

} // namespace

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        count += startsCodePoint(c) ? 1 : 0;
    return count;
}

std::string clampedText(std::string_view text, std::size_t maxChars) {
    // Most texts are far shorter in bytes than the limit in characters.
    if (text.size() <= maxChars)
        return std::string(text);
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (startsCodePoint(text[at]) && count++ == maxChars)
            return std::string(text.substr(0, at));
    }
    return std::string(text);
}

} // namespace quilm
