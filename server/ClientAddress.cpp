/*
 * Turns a peer address, given as text or as a socket address, into the key the per-address limits
 * count by. IPv4 and IPv4-mapped IPv6 addresses become dotted IPv4 text, and other IPv6 addresses
 * have their low 64 bits zeroed with "/64" appended.
 */
#include "ClientAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace quilm::server {

namespace {

std::string ipv4Text(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string ipv6Client(in6_addr address) {
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        in_addr v4{};
        std::memcpy(&v4, address.s6_addr + 12, sizeof v4);
        return ipv4Text(v4);
    }
    // Zeroes the interface half, so 2001:db8::1 and 2001:db8::2 both become "2001:db8::/64".
    std::memset(address.s6_addr + 8, 0, 8);
    char text[INET6_ADDRSTRLEN] = "";
    inet_ntop(AF_INET6, &address, text, sizeof text);
    return std::string(text) + "/64";
}

} // namespace

std::string clientOf(std::string_view address) {
    const std::string text(address);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return ipv6Client(v6);
    return text;
}

std::string clientOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ipv4Text(reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    if (address.ss_family == AF_INET6)
        return ipv6Client(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
    // Any other family yields an empty string, so every such peer gets the same key.
    return {};
}

} // namespace quilm::server
