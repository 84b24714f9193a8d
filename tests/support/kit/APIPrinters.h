/*
 * Prints an APIError in GoogleTest failures as a call-like expression chosen by its kind, so that
 * a failed comparison shows the status, code and message rather than raw bytes.
 */
#pragma once

// Readable GoogleTest output for API results: EXPECT_EQ(result.error(), APIError::http(...)).

#include "API/APIError.h"

#include <expected>
#include <ostream>

namespace quilm {

inline void PrintTo(const APIError& error, std::ostream* out) {
    switch (error.kind()) {
    case APIError::Kind::http:
        *out << "http(" << error.status() << ", \"" << error.code() << "\", \"" << error.message()
             << "\")";
        break;
    case APIError::Kind::transport:
        *out << "transport(\"" << error.message() << "\")";
        break;
    case APIError::Kind::invalidResponse:
        *out << "invalidResponse(\"" << error.message() << "\")";
        break;
    }
}

} // namespace quilm
