// What an outsider can send without signing in: compressed, chunked and badly framed bodies,
// floods of guesses; and what the server leaves on disk for others to read.

#include "DataFixture.h"
#include "HTTPAPI.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace quilm::test {
namespace {

using namespace std::chrono_literals;

std::string gzipped(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string request(const std::string& head, const std::string& body = "") {
    return head + "Host: 127.0.0.1\r\n\r\n" + body;
}

class HostileClientTest : public DataFixture {
protected:
    std::string auth() const { return "Authorization: Bearer " + api->token() + "\r\n"; }
};

TEST_F(HostileClientTest, CompressedBodiesAreRefusedUnread) {
    // A few KiB that would inflate to 8 MiB, eight times the body limit; then a request that
    // must not run, since it is part of the refused body.
    const std::string bomb =
        gzipped(R"({"email":")" + std::string(8 * 1024 * 1024, 'a') + R"(@example.com"})") +
        request("GET /v1/smuggled HTTP/1.1\r\n");
    ASSERT_LT(bomb.size(), 64u * 1024);
    for (const char* coding : {"gzip", "deflate", "br", "identity"}) {
        SCOPED_TRACE(coding);
        RawConnection raw(server.port());
        ASSERT_TRUE(raw.send(request(
            "POST /v1/password/forgot HTTP/1.1\r\nContent-Type: "
            "application/json\r\nContent-Encoding: " +
                std::string(coding) + "\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n",
            bomb)));
        const std::string reply = raw.receive();
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.1 415 Unsupported Media Type");
        EXPECT_NE(reply.find("\"unsupported_media_type\""), std::string::npos) << reply;
        EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << "one reply, then closed";
    }
    EXPECT_TRUE(server.mails().empty());
    EXPECT_EQ(server.log().find("/v1/smuggled"), std::string::npos);
}

// Sends `total` bytes of chunked body in 64 KiB chunks while the server reads them; gives the
// bytes it took before it answered or closed, and the status line.
std::pair<std::size_t, std::string> sendChunked(RawConnection& raw, const std::string& head,
                                                std::size_t total) {
    const std::string piece(64 * 1024, 'x');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const std::string chunk = size + piece + "\r\n";
    std::size_t sent = 0;
    if (!raw.send(
            request(head + "Transfer-Encoding: chunked\r\n", "10\r\n{\"notes\":\"xxxxxx\r\n")))
        return {0, ""};
    while (sent < total && !raw.readable(0ms) && raw.send(chunk))
        sent += piece.size();
    if (sent >= total)
        raw.send("0\r\n\r\n");
    return {sent, raw.statusLine(10s)};
}

TEST_F(HostileClientTest, ChunkedBodiesStopAtTheLimit) {
    struct Case {
        std::string head;
        std::size_t total;
    } cases[] = {
        // Without signing in, 200 MiB: the server must stop long before the end.
        {"POST /v1/password/forgot HTTP/1.1\r\n", 200u * 1024 * 1024},
        // Signed-in writes a little over their limits: a record's, and an account call's.
        {"POST /v1/tasks HTTP/1.1\r\n" + auth(), server::HTTPAPI::maxRecordBodyBytes + (1u << 20)},
        {"PATCH /v1/me HTTP/1.1\r\n" + auth(), 3u * 1024 * 1024},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.head.substr(0, test.head.find(' ', 6)));
        RawConnection raw(server.port());
        const auto [sent, status] = sendChunked(raw, test.head, test.total);
        EXPECT_EQ(status, "HTTP/1.1 413 Payload Too Large");
        // The kernel's buffers hold a few MiB more than the server has read.
        EXPECT_LT(sent, 24u * 1024 * 1024);
    }
    EXPECT_TRUE(pull().tasks.empty());

    // Without a known token a signed-in route reads no body at all.
    RawConnection stranger(server.port());
    const auto [sent, status] =
        sendChunked(stranger, "POST /v1/tasks HTTP/1.1\r\n", 3u * 1024 * 1024);
    EXPECT_EQ(status, "HTTP/1.1 401 Unauthorized");
}

TEST_F(HostileClientTest, AmbiguousFramingIsRefused) {
    const std::string body = R"({"id":"t","title":"x"})"; // 22 bytes
    const std::string post = "POST /v1/tasks HTTP/1.1\r\n" + auth();
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"two lengths", request(post + "Content-Length: 22\r\nContent-Length: 18\r\n", body)},
        {"a signed length", request(post + "Content-Length: +22\r\n", body)},
        {"a length with spaces inside", request(post + "Content-Length: 2 2\r\n", body)},
        {"an unknown coding",
         request(post + "Transfer-Encoding: gzip, chunked\r\n", "16\r\n" + body + "\r\n0\r\n\r\n")},
        {"a length and a coding", request(post + "Content-Length: 22\r\nTransfer-Encoding: "
                                                 "chunked\r\n",
                                          "16\r\n" + body + "\r\n0\r\n\r\n")},
        {"a GET with a body",
         request("GET /v1/me HTTP/1.1\r\n" + auth() + "Content-Length: 22\r\n", body)},
        {"a GET with a chunked body",
         request("GET /v1/me HTTP/1.1\r\n" + auth() + "Transfer-Encoding: chunked\r\n",
                 "16\r\n" + body + "\r\n0\r\n\r\n")},
        {"a NUL in a header",
         request(post + "X-Note: a" + std::string(1, '\0') + "b\r\nContent-Length: 22\r\n", body)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RawConnection raw(server.port());
        ASSERT_TRUE(raw.send(test.text));
        EXPECT_EQ(raw.statusLine(), "HTTP/1.1 400 Bad Request");
    }
    EXPECT_TRUE(pull().tasks.empty());
    // The same request, framed plainly, is fine.
    RawConnection raw(server.port());
    ASSERT_TRUE(raw.send(request(post + "Content-Length: 22\r\n", body)));
    EXPECT_EQ(raw.statusLine(), "HTTP/1.1 200 OK");
}

TEST_F(HostileClientTest, TheLogShowsClientTextEscaped) {
    RawConnection raw(server.port());
    ASSERT_TRUE(raw.send(request("GET\x1b[2J /v1/me\x1b]0;x\x07 HTTP/1.1\r\n")));
    EXPECT_FALSE(raw.statusLine().empty());
    ServerClient(server.baseURL()).get("/v1/me");
    const std::string log = server.log();
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_EQ(log.find('\x07'), std::string::npos) << log;
}

TEST(ServerFiles, DatabaseAndMailAreTheOwnersAloneInAnExistingFolder) {
    const mode_t before = umask(022);
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    umask(before);
    ServerClient c(server.baseURL());
    ASSERT_FALSE(c.signUp("files@example.com").empty());
    ASSERT_EQ(c.post("/v1/password/forgot", R"({"email":"files@example.com"})").status, 200);

    std::vector<std::filesystem::path> files = server.mails();
    ASSERT_EQ(files.size(), 1u);
    for (const char* name : {"quilm.sqlite3", "quilm.sqlite3-wal", "quilm.sqlite3-shm"})
        files.push_back(server.dataDir() / name);
    const auto expectOwnersAlone = [&] {
        for (const std::filesystem::path& file : files) {
            SCOPED_TRACE(file.string());
            struct stat info {};
            ASSERT_EQ(stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    };
    expectOwnersAlone();

    // Database files that others could read, as an older server left them, are closed up.
    server.kill();
    for (std::size_t i = 1; i < files.size(); ++i)
        chmod(files[i].c_str(), 0644);
    ASSERT_TRUE(server.restart()) << server.error();
    expectOwnersAlone();
}

TEST(ServerMail, AnE_mailThatCannotBeWrittenFailsTheRequestAndIsLogged) {
    ServerProcess::Options options;
    options.mail = false;
    ServerProcess holder(options); // only for its folder
    // A file where the mail folder should be: no e-mail can be written there, even by root.
    const std::filesystem::path blocked = holder.dataDir() / "not-a-folder";
    { std::ofstream(blocked) << "x"; }
    options.extraArgs = {"--mail-dir", blocked.string()};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    ServerClient c(server.baseURL());
    ASSERT_FALSE(c.signUp("lost@example.com").empty());

    Reply reply = c.post("/v1/password/forgot", R"({"email":"lost@example.com"})");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.errorCode(), "internal_error");
    const std::string log = server.log();
    EXPECT_NE(log.find("could not send an e-mail"), std::string::npos) << log;
    EXPECT_EQ(log.find("lost@example.com"), std::string::npos) << log;
    // Unknown e-mails get the usual answer: nothing tells them apart.
    EXPECT_EQ(c.post("/v1/password/forgot", R"({"email":"none@example.com"})").status, 200);
}

std::string signInBody(const std::string& email, const std::string& password) {
    return jsonText(JSONValue::Object{{"email", email}, {"password", password}});
}

TEST(SignInLimits, ParallelGuessesGetNoMoreChecksThanTheLimit) {
    ServerProcess::Options options;
    // A hash that takes a while, so that the guesses overlap.
    options.extraArgs = {"--pwhash-mem", std::to_string(32 * 1024 * 1024)};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_FALSE(ServerClient(server.baseURL()).signUp("target@example.com").empty());

    constexpr int guessers = 48;
    std::atomic<int> checked{0};
    std::atomic<int> refused{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < guessers; ++i) {
        threads.emplace_back([&, i] {
            ServerClient guesser(server.baseURL());
            while (!go)
                std::this_thread::yield();
            const int status = guesser
                                   .post("/v1/login", signInBody("target@example.com",
                                                                 "guess " + std::to_string(i)))
                                   .status;
            (status == 401 ? checked : refused)++;
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(checked.load(), 10);
    EXPECT_EQ(refused.load(), guessers - 10);
}

TEST(SignInLimits, GuessesFromElsewhereDoNotLockTheOwnerOut) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_FALSE(ServerClient(server.baseURL()).signUp("owner@example.com").empty());
    const std::string wrong = signInBody("owner@example.com", "wrong guess");
    // One address that keeps guessing is stopped...
    ServerClient guesser(server.baseURL(), "", "127.0.0.2");
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(guesser.post("/v1/login", wrong).status, 401);
    EXPECT_EQ(guesser.post("/v1/login", wrong).errorCode(), "too_many_attempts");
    // ...and so are many addresses guessing a few times each...
    for (int a = 3; a < 13; ++a)
        ASSERT_EQ(ServerClient(server.baseURL(), "", "127.0.0." + std::to_string(a))
                      .post("/v1/login", wrong)
                      .status,
                  401);
    // ...while the owner, from an address that has not failed, still signs in.
    EXPECT_EQ(ServerClient(server.baseURL())
                  .post("/v1/login", signInBody("owner@example.com", "correct horse"))
                  .status,
              200);
}

} // namespace
} // namespace quilm::test
