#pragma once

// What an e-mail address is matched on: one text for every way of writing the same visible
// address (composed or decomposed accents, fullwidth letters, ligatures, letter case).

#include <string>
#include <string_view>

namespace quilm::server {

// Unicode NFKC with full case folding (ICU's NFKC_Casefold, which also drops invisible
// default-ignorable characters such as soft hyphens). Empty for text that is not UTF-8.
std::string emailKey(std::string_view email);

} // namespace quilm::server
