#pragma once

// Where each request on a connection ends, read strictly from the bytes themselves. cpp-httplib
// reads a connection in 4 KiB blocks and drops what it read past a request (a second request
// sent in the same packet), and it reads leniently (a space before a header's colon, folded
// lines, "0x" in chunk sizes, bare LF line ends) where a proxy in front may read the same bytes
// as other requests. The connection's reads go through a framer (see ConnectionGuard.cpp), which
// lets the library read no further than the current request and stops a request whose framing
// is not plain HTTP/1.1.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quilm::server {

class RequestFraming {
public:
    // How many of `data`'s first bytes the library may read: the ones up to the end of the
    // current request, or up to a fault. 0 once the request has ended or framing failed.
    std::size_t take(std::string_view data);
    // How many bytes may be read without looking at them (inside a body), at most `wanted`.
    std::size_t blindly(std::size_t wanted) const;
    // The request was answered: the next one starts. A request answered before it was read
    // whole leaves the rest of the stream unframed, which counts as a fault.
    void next();

    bool ended() const { return state_ == State::ended; }
    // Nothing of the next request has been read yet.
    bool waiting() const { return state_ == State::head && headBytes_ == 0 && fault_.empty(); }
    // Why the framing failed; empty while it is sound.
    const std::string& fault() const { return fault_; }

    // Longest head line, and longest head, that are read.
    static constexpr std::size_t maxLine = 16 * 1024;
    static constexpr std::size_t maxHead = 64 * 1024;

private:
    enum class State {
        head,      // reading head lines into line_
        body,      // `remaining_` bytes of a Content-Length body
        chunkSize, // a chunk-size line into line_
        chunkData, // `remaining_` bytes of chunk data
        chunkEnd,  // the CRLF after chunk data (`remaining_` of it left)
        lastLine,  // the empty line after the last chunk, into line_
        ended,
    };

    // One complete line (without its LF) of the head; false on a fault.
    bool headLine(std::string_view line);
    bool endHead();
    bool chunkSizeLine(std::string_view line);
    void failWith(std::string why);

    State state_ = State::head;
    std::string line_;
    std::size_t headBytes_ = 0;
    bool requestLine_ = true;
    std::uint64_t remaining_ = 0;
    int lengths_ = 0;
    std::string length_;
    int codings_ = 0;
    bool chunked_ = false;
    std::string fault_;
};

} // namespace quilm::server
