#pragma once

// Which client a connection comes from, for the per-address limits. An IPv6 host usually has a
// whole /64 to itself and can use any address in it, so IPv6 addresses count by their /64;
// IPv4-mapped ones ("::ffff:192.0.2.1") count as the IPv4 address.

#include <string>
#include <string_view>

struct sockaddr_storage;

namespace quilm::server {

// The text of an address ("192.0.2.1", "2001:db8::1") as its client: the address itself for
// IPv4, the /64 ("2001:db8::/64") for IPv6; other text unchanged.
std::string clientOf(std::string_view address);
std::string clientOf(const sockaddr_storage& address);

} // namespace quilm::server
