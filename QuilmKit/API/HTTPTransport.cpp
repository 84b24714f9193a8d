/*
 * Scans the headers in their stored order and returns the first value whose name matches, ignoring
 * case.
 */
#include "API/HTTPTransport.h"

namespace quilm {

std::optional<QByteArray> findHeader(const HTTPHeaders& headers, QByteArrayView name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace quilm
