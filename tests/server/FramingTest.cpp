// How requests are cut out of a connection's bytes: several in one packet are each answered in
// order; framing that a proxy could read another way is refused, and the connection closed.

#include "DataFixture.h"
#include "RequestFraming.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Builds raw request text carrying the account's bearer token, so each test can frame its bytes
// exactly as it wants over a RawConnection; head leaves the header block open for callers to add
// headers and the blank line.
class FramingTest : public DataFixture {
protected:
    std::string head(const std::string& line, const std::string& more = "") const {
        return line + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + api->token() +
               "\r\n" + more;
    }
    std::string get(const std::string& path, const std::string& more = "") const {
        // The blank line ends the head; a GET here never carries a body.
        return head("GET " + path, more) + "\r\n";
    }
    std::string post(const std::string& path, const std::string& body,
                     const std::string& more = "") const {
        // Content-Length is the body's byte count, so the body is framed exactly and anything
        // after it is read as the next request.
        return head("POST " + path, more) + "Content-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }
};

// Counts status lines by searching for "HTTP/1.1 " again from one past each match; that text
// inside a reply body would also be counted.
std::size_t replies(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("HTTP/1.1 "); at != std::string::npos;
         at = text.find("HTTP/1.1 ", at + 1))
        ++count;
    return count;
}

TEST_F(FramingTest, RequestsSentTogetherAreEachAnsweredInOrder) {
    const std::string task = R"({"id":"piped","title":"Piped"})";
    // Only the last request of each case asks the server to close, so the connection ends after
    // the final answer.
    const std::string last = "Connection: close\r\n";
    // Cases run in order on one server: the chunked PATCH edits the "piped" task created by the
    // case before it. Its size line "11" is hexadecimal for 17, the length of {"title":"Again"}.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> inOrder; // a text of each reply
    } cases[] = {
        {"two reads", get("/v1/me") + get("/v1/tokens", last), {"\"email\"", "\"tokens\""}},
        {"a write, then a read of it",
         post("/v1/tasks", task) + get("/v1/sync", last),
         {"\"title\":\"Piped\"", "\"rev\""}},
        {"a chunked write, then a read",
         head("PATCH /v1/tasks/piped", "Transfer-Encoding: chunked\r\n") +
             "\r\n11\r\n{\"title\":\"Again\"}\r\n0\r\n\r\n" + get("/v1/tasks", last),
         {"\"title\":\"Again\"", "\"tasks\""}},
        {"three at once",
         get("/v1/me") + get("/v1/tokens") + get("/v1/sync", last),
         {"\"email\"", "\"tokens\"", "\"rev\""}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RawConnection raw(server.port());
        ASSERT_TRUE(raw.send(test.bytes));
        const std::string reply = raw.receive();
        EXPECT_EQ(replies(reply), test.inOrder.size()) << reply;
        std::size_t at = 0;
        // Each text is searched for from the previous match, so the texts must appear in the
        // listed order; a missing text leaves the position unchanged so the later ones are still
        // checked.
        for (const std::string& text : test.inOrder) {
            const std::size_t found = reply.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << " in\n" << reply;
            at = found == std::string::npos ? at : found;
        }
        // No reply of the pipeline may be a 4xx status.
        EXPECT_EQ(reply.find("HTTP/1.1 4"), std::string::npos) << reply;
    }
}

TEST_F(FramingTest, FramingThatCouldBeReadAnotherWayIsRefusedAndTheConnectionClosed) {
    const std::string body = R"({"id":"t","title":"x"})"; // 22 bytes, 0x16
    // The smuggled request follows every malformed one; a server that read the framing another way
    // could run it as a second request, and the log check below shows it never ran.
    const std::string smuggled = "GET /v1/smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
    // The head already ends with its blank line, so chunk data follows directly.
    const std::string chunkedHead =
        head("POST /v1/tasks", "Transfer-Encoding: chunked\r\n") + "\r\n";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a space before a header's colon",
         head("POST /v1/tasks", "Transfer-Encoding : chunked\r\n") + "\r\n16\r\n" + body +
             "\r\n0\r\n\r\n"},
        {"a folded Transfer-Encoding",
         head("POST /v1/tasks", "Transfer-Encoding:\r\n chunked\r\n") + "\r\n16\r\n" + body +
             "\r\n0\r\n\r\n"},
        {"a chunk size written 0x16", chunkedHead + "0x16\r\n" + body + "\r\n0\r\n\r\n"},
        {"a chunk size with a sign", chunkedHead + "+16\r\n" + body + "\r\n0\r\n\r\n"},
        {"a chunk size after a space", chunkedHead + " 16\r\n" + body + "\r\n0\r\n\r\n"},
        {"a chunk-size line ending in a bare LF", chunkedHead + "16\n" + body + "\r\n0\r\n\r\n"},
        {"chunk data ending in a bare LF", chunkedHead + "16\r\n" + body + "\n0\r\n\r\n"},
        {"a last chunk ending in bare LFs", chunkedHead + "16\r\n" + body + "\r\n0\n\n"},
        {"a trailer after the last chunk",
         chunkedHead + "16\r\n" + body + "\r\n0\r\nX-Trailer: 1\r\n\r\n"},
        {"a header line ending in a bare LF",
         head("POST /v1/tasks", "X-Note: a\nContent-Length: 22\r\n") + "\r\n" + body},
        {"a header name with a space inside",
         head("POST /v1/tasks", "Content Length: 22\r\n") + "\r\n" + body},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RawConnection raw(server.port());
        ASSERT_TRUE(raw.send(test.bytes + smuggled));
        const std::string reply = raw.receive();
        // Each case must get exactly one reply, a 400 with the invalid_request code and
        // Connection: close, and nothing after it.
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.1 400 Bad Request") << reply;
        EXPECT_NE(reply.find("\"invalid_request\""), std::string::npos) << reply;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
        EXPECT_EQ(replies(reply), 1u) << "one reply, then closed\n" << reply;
    }
    // None of the refused POSTs may have created a task.
    EXPECT_TRUE(pull().tasks.empty());
    EXPECT_EQ(server.log().find("/v1/smuggled"), std::string::npos);

    // Plain chunked framing goes through.
    RawConnection raw(server.port());
    // The same 22-byte body framed with the plain size line "16", hexadecimal for 22, must be
    // accepted.
    ASSERT_TRUE(raw.send(chunkedHead + "16\r\n" + body + "\r\n0\r\n\r\n"));
    EXPECT_EQ(raw.statusLine(), "HTTP/1.1 200 OK");
}

} // namespace
} // namespace quilm::test

namespace quilm::test {
namespace {

// However the bytes arrive, in one piece or one byte at a time, a request ends at the same
// place and the next one is left unread.
TEST(RequestFraming, EndsWhereTheRequestEndsWhateverPiecesTheBytesComeIn) {
    // next is a second request placed right after each case; the framing must stop before its
    // first byte.
    const std::string next = "GET /v1/me HTTP/1.1\r\n\r\n";
    // Header names and values are matched without regard to case ("content-length", "Chunked"), a
    // chunk extension ";x=1" follows a size, and "A" is hexadecimal for the 10 bytes after it.
    struct Case {
        const char* what;
        std::string request;
    } cases[] = {
        {"no body", "GET /v1/me HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"a length", "POST /v1/tasks HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello"},
        {"chunks with an extension",
         "POST /v1/tasks HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n5;x=1\r\nhello\r\n"
         "A\r\n0123456789\r\n0\r\n\r\n"},
    };
    for (const Case& test : cases) {
        // Pieces of 1 and 3 bytes split size lines, CRLFs and header lines at every point, while
        // 4096 hands over the whole text at once.
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(test.what) + ", pieces of " + std::to_string(piece));
            const std::string bytes = test.request + next;
            server::RequestFraming framing;
            std::size_t at = 0;
            while (at < bytes.size() && !framing.ended()) {
                const std::string_view rest =
                    std::string_view(bytes).substr(at, std::min(piece, bytes.size() - at));
                // When blindly gives a nonzero count, only that many bytes are passed to take;
                // otherwise the whole piece is offered.
                const std::size_t blind = framing.blindly(rest.size());
                const std::size_t taken = framing.take(blind > 0 ? rest.substr(0, blind) : rest);
                // take must consume at least one byte each round, or the loop would never advance.
                ASSERT_GT(taken, 0u);
                at += taken;
            }
            EXPECT_TRUE(framing.fault().empty()) << framing.fault();
            // at equals the request's length, so the framing stopped exactly at its end and took
            // no byte of next.
            EXPECT_EQ(at, test.request.size());
            // Once a request has ended, take accepts nothing until next() resets the framing; the
            // following request is then taken whole in one call and ends as well.
            EXPECT_EQ(framing.take(next), 0u);
            framing.next();
            EXPECT_EQ(framing.take(next), next.size());
            EXPECT_TRUE(framing.ended());
        }
    }
}

} // namespace
} // namespace quilm::test
