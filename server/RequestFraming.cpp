/*
 * Frames HTTP/1.1 requests on one connection: take() is fed each block that is read and returns
 * how much of it the library may see. A state machine walks the head line by line, then either a
 * Content-Length body or chunks (size line, data, CRLF, until size 0 and an empty line), and stops
 * at the request's end or at the first fault. endHead() picks the body framing from what the
 * header lines counted. next() must follow each answered request, and it resets every field.
 */
#include "RequestFraming.h"

#include <algorithm>
#include <charconv>

namespace quilm::server {

namespace {

bool isTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Tab passes, while other bytes below 0x20 and DEL fail; the unsigned cast lets bytes from 0x80 up
// pass.
bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// Keeps only the first fault, so fault() names the cause rather than a later consequence.
void RequestFraming::failWith(std::string why) {
    if (fault_.empty())
        fault_ = std::move(why);
}

// Bytes inside a body or chunk need no look; remaining_ caps the count so that no read runs past
// the point where take() must look again.
std::size_t RequestFraming::blindly(std::size_t wanted) const {
    if (!fault_.empty() || (state_ != State::body && state_ != State::chunkData))
        return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, remaining_));
}

// A line split over blocks is buffered in line_ and checked only once it is whole; its earlier
// pieces were already handed on.
std::size_t RequestFraming::take(std::string_view data) {
    std::size_t used = 0;
    while (used < data.size() && fault_.empty() && state_ != State::ended) {
        switch (state_) {
        case State::body:
        case State::chunkData: {
            // For example, remaining_ 10 with 4 bytes left in the block takes 4 and waits for 6
            // more.
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, data.size() - used));
            used += n;
            remaining_ -= n;
            if (remaining_ == 0) {
                state_ = state_ == State::body ? State::ended : State::chunkEnd;
                remaining_ = 2;
            }
            break;
        }
        case State::chunkEnd:
            // Exactly CRLF; a bare LF here is where lenient readers part ways.
            if (data[used] != (remaining_ == 2 ? '\r' : '\n')) {
                failWith("A chunk's data must end with CRLF.");
                return used;
            }
            ++used;
            if (--remaining_ == 0)
                state_ = State::chunkSize;
            break;
        case State::head:
        case State::chunkSize:
        case State::lastLine: {
            const std::size_t begin = used;
            const std::size_t lf = data.find('\n', used);
            const std::size_t end = lf == std::string_view::npos ? data.size() : lf + 1;
            // The line ending counts too: a 16383-byte line plus CRLF is 16385 bytes and fails.
            if (line_.size() + (end - begin) > maxLine) {
                failWith("A line of the request is too long.");
                return begin;
            }
            if (state_ == State::head && (headBytes_ += end - begin) > maxHead) {
                failWith("The request head is too long.");
                return begin;
            }
            line_.append(data.substr(begin, end - begin));
            used = end;
            // No LF yet: the piece stays in line_, and the loop ends because used has reached the
            // block's end.
            if (lf == std::string_view::npos)
                break;
            std::string_view line(line_);
            line.remove_suffix(1);
            const bool crlf = !line.empty() && line.back() == '\r';
            if (crlf)
                line.remove_suffix(1);
            // Taken before the dispatch, since headLine() clears requestLine_.
            const bool requestLine = state_ == State::head && requestLine_;
            bool sound = crlf;
            if (!crlf)
                failWith("Lines of a request end with CRLF, not a bare LF.");
            else if (state_ == State::head)
                sound = headLine(line);
            else if (state_ == State::chunkSize)
                sound = chunkSizeLine(line);
            else if (line.empty())
                state_ = State::ended;
            else
                sound = (failWith("Trailers after the last chunk are not read."), false);
            line_.clear();
            // The library refuses a bad request line by itself; a bad later line is not let
            // through, so that nothing after it is read as part of the request.
            if (!sound)
                return requestLine ? used : begin;
            break;
        }
        case State::ended:
            break;
        }
    }
    return used;
}

// The first line of each request is the request line and is passed unchecked; later lines are
// headers up to the empty line.
bool RequestFraming::headLine(std::string_view line) {
    if (requestLine_) {
        requestLine_ = false;
        return true;
    }
    if (line.empty())
        return endHead();
    if (line.front() == ' ' || line.front() == '\t') {
        failWith("A header line is folded onto the next line.");
        return false;
    }
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || name.empty() ||
        !std::ranges::all_of(name, isTokenChar)) {
        failWith("A header name is empty or holds a space or another character names cannot "
                 "hold.");
        return false;
    }
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (std::ranges::any_of(value, isControl)) {
        failWith("A header holds a control character.");
        return false;
    }
    if (sameName(name, "Transfer-Encoding")) {
        chunked_ = sameName(value, "chunked");
        // A second Transfer-Encoding header fails, as does any value but the single word chunked,
        // so "gzip, chunked" is refused.
        if (++codings_ > 1 || !chunked_) {
            failWith("The only transfer coding understood is chunked.");
            return false;
        }
    } else if (sameName(name, "Content-Length")) {
        // At most 19 digits keeps the number within 64 bits. A repeated header must repeat the
        // same text, so "5" followed by "05" fails.
        if (value.empty() || value.size() > 19 ||
            !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; }) ||
            (lengths_ > 0 && value != length_)) {
            failWith("Content-Length must be one whole number.");
            return false;
        }
        ++lengths_;
        length_ = std::string(value);
    }
    return true;
}

bool RequestFraming::endHead() {
    if (codings_ > 0 && lengths_ > 0) {
        failWith("Content-Length and Transfer-Encoding exclude each other.");
        return false;
    }
    // With neither header there is no body, and the request ends with its head.
    remaining_ = 0;
    if (chunked_) {
        state_ = State::chunkSize;
    } else if (lengths_ > 0) {
        std::from_chars(length_.data(), length_.data() + length_.size(), remaining_);
        state_ = remaining_ > 0 ? State::body : State::ended;
    } else {
        state_ = State::ended;
    }
    return true;
}

bool RequestFraming::chunkSizeLine(std::string_view line) {
    // Up to 15 hex digits keeps the size within 60 bits. A ";" may start extensions, which are
    // skipped. "0x1a" fails because "x" follows the digit 0.
    const auto digits =
        static_cast<std::size_t>(std::ranges::find_if_not(line, isHexDigit) - line.begin());
    const std::string_view rest = line.substr(digits);
    if (digits == 0 || digits > 15 || (!rest.empty() && rest.front() != ';') ||
        std::ranges::any_of(rest, isControl)) {
        failWith("A chunk size must be hexadecimal digits alone, such as 1a.");
        return false;
    }
    std::from_chars(line.data(), line.data() + digits, remaining_, 16);
    // Size 0 is the last chunk; lastLine then accepts only the empty line, so trailers fail.
    state_ = remaining_ > 0 ? State::chunkData : State::lastLine;
    return true;
}

// A faulted framer stays faulted, so take() returns 0 for the rest of the connection.
void RequestFraming::next() {
    if (!fault_.empty())
        return;
    if (state_ != State::ended) {
        failWith("The request was answered before it was read whole.");
        return;
    }
    *this = RequestFraming();
}

} // namespace quilm::server
