// The launcher that every integration test relies on: start, clean stop, crash and restart.

#include "ServerClient.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <cstdio>

namespace quilm::test {
namespace {

// Besides starting, this pins the address form: a loopback host, a positive port, and a plain-HTTP
// baseURL built from both. The 401 on /v1/me with no token shows the routes answer requests, not
// just that a socket accepts connections.
TEST(ServerProcess, StartsOnAFreeLoopbackPortAndStopsCleanly) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_EQ(server.host(), "127.0.0.1");
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.baseURL(), "http://127.0.0.1:" + std::to_string(server.port()));

    ServerClient client(server.baseURL());
    EXPECT_EQ(client.get("/v1/me").status, 401);

    // The log line tells a shutdown that ran to its end apart from an exit that never printed
    // "stopped"; isRunning must be false once stop() returns.
    EXPECT_TRUE(server.stop()) << server.log();
    EXPECT_FALSE(server.isRunning());
    EXPECT_NE(server.log().find("quilm-server: stopped"), std::string::npos);
}

// kill() stands in for a crash. restart() must come back on the same port, so the client built
// before the kill still reaches the server. The token that signUp kept must still resolve to the
// same account id.
TEST(ServerProcess, RestartAfterAKillKeepsPortAndData) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    const int port = server.port();
    ServerClient client(server.baseURL());
    const std::string account = client.signUp("keep@example.com");
    ASSERT_FALSE(account.empty());

    server.kill();
    EXPECT_FALSE(server.isRunning());
    ASSERT_TRUE(server.restart()) << server.error();
    EXPECT_EQ(server.port(), port);

    // The client still holds the token that signUp stored, so a 200 here shows the session
    // outlived the crash in the data folder.
    Reply me = client.get("/v1/me");
    ASSERT_EQ(me.status, 200) << me.body;
    EXPECT_EQ(me["id"].asString(), account);
}

// Both servers run at the same time, so these checks show each launcher takes its own port and its
// own folder.
TEST(ServerProcess, TwoServersGetTheirOwnPortsAndFolders) {
    ServerProcess first;
    ServerProcess second;
    ASSERT_TRUE(first.start()) << first.error();
    ASSERT_TRUE(second.start()) << second.error();
    EXPECT_NE(first.port(), second.port());
    EXPECT_NE(first.dataDir(), second.dataDir());
}

// SIGINT goes straight to the pid before stop() is called. stop() must still report success on a
// server that is already shutting down, and the log must hold the same clean-stop line.
TEST(ServerProcess, SigintStopsCleanlyToo) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_EQ(::kill(server.pid(), SIGINT), 0);
    EXPECT_TRUE(server.stop()) << server.log();
    EXPECT_NE(server.log().find("quilm-server: stopped"), std::string::npos);
}

// A throw-away self-signed certificate for 127.0.0.1, as PEM files.
bool writeSelfSigned(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // ok carries the signing result into both writes. The && skips a write once an earlier step
    // has failed, but each file that did open is still closed.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    if (FILE* out = std::fopen(certFile.c_str(), "w")) {
        ok = ok && PEM_write_X509(out, cert) == 1;
        std::fclose(out);
    }
    if (FILE* out = std::fopen(keyFile.c_str(), "w")) {
        ok = ok && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        std::fclose(out);
    }
    // Both OpenSSL objects are freed once the PEM files are written.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// A server that serves HTTPS with a self-signed certificate written into `folder`.
ServerProcess::Options tlsOptions(const std::filesystem::path& folder) {
    const std::filesystem::path cert = folder / "cert.pem";
    const std::filesystem::path key = folder / "key.pem";
    EXPECT_TRUE(writeSelfSigned(cert, key));
    ServerProcess::Options options;
    // These two flags switch the server to HTTPS. EXPECT_TRUE is used rather than ASSERT_TRUE
    // because gtest's ASSERT macros can only be used in functions that return void.
    options.extraArgs = {"--tls-cert", cert.string(), "--tls-key", key.string()};
    return options;
}

TEST(ServerProcess, ServesHttpsWithACertificateAndKey) {
    ServerProcess plain; // only for its temporary folder
    ServerProcess server(tlsOptions(plain.dataDir()));
    ASSERT_TRUE(server.start()) << server.error();
    // rfind with position 0 is a prefix test: it returns 0 only when baseURL starts with the https
    // loopback form.
    EXPECT_EQ(server.baseURL().rfind("https://127.0.0.1:", 0), 0u) << server.baseURL();

    httplib::Client client(server.baseURL());
    // The certificate is self-signed, so verification is turned off; the test checks that TLS
    // works, not the trust chain.
    client.enable_server_certificate_verification(false);
    auto reply = client.Post("/v1/enter",
                             R"({"email":"tls@example.com","password":"over tls!",)"
                             R"("create":true})",
                             "application/json");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 200);

    // This is the same port without TLS. It passes if the request fails outright (a null result)
    // or gets any reply other than the API's 401.
    httplib::Client cleartext("http://127.0.0.1:" + std::to_string(server.port()));
    auto refused = cleartext.Get("/v1/me");
    EXPECT_TRUE(!refused || refused->status != 401) << "plain HTTP must not reach the API";
}

// Sends `bytes` over one TLS connection in one write; everything the server sends until it
// closes (or nothing more comes for a few seconds).
std::string overTLS(int port, const std::string& bytes) {
    // RawConnection opens the TCP socket and OpenSSL runs the handshake on its fd. The bytes
    // written are then exactly the test's bytes, with no HTTP client reshaping them.
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    RawConnection raw(port);
    SSL* ssl = SSL_new(context);
    std::string got;
    // Each step must succeed in turn. Any failure leaves got empty, and the caller's status-line
    // check then reports it.
    if (raw.connected() && SSL_set_fd(ssl, raw.fd()) == 1 && SSL_connect(ssl) == 1 &&
        SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) ==
            static_cast<int>(bytes.size())) {
        char buffer[4096];
        // SSL_pending counts decrypted bytes already buffered inside OpenSSL, which the
        // socket-level readable() cannot see. Without it, a reply already read off the socket
        // could stay unread. readable() then waits up to three seconds for more bytes, or for a
        // close.
        while (SSL_pending(ssl) > 0 || raw.readable(std::chrono::seconds(3))) {
            // A result of zero or less means the TLS session closed or failed; either one ends the
            // read.
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // The SSL object is freed before the context it was made from.
    SSL_free(ssl);
    SSL_CTX_free(context);
    return got;
}

// Over TLS the requests are cut out of the decrypted bytes as they are over plain HTTP.
TEST(ServerProcess, FramesRequestsOverTlsToo) {
    ServerProcess plain; // only for its temporary folder
    ServerProcess server(tlsOptions(plain.dataDir()));
    ASSERT_TRUE(server.start()) << server.error();

    // last carries Connection: close, so a server that honours it ends the stream and overTLS
    // stops at the close rather than after three silent seconds.
    const std::string get = "GET /v1/me HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string last = "GET /v1/tokens HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // Each case gives the bytes for one TLS write, the number of replies expected back, and the
    // status line of the first one.
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t replies;
        std::string firstStatus;
    } cases[] = {
        {"requests sent together", get + get + last, 3, "HTTP/1.1 401 Unauthorized"},
        {"a space before a colon",
         "POST /v1/signup HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\n\r\n"
         "2\r\n{}\r\n0\r\n\r\n" +
             last,
         1, "HTTP/1.1 400 Bad Request"},
        {"a chunk size written 0x2",
         "POST /v1/signup HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
         "0x2\r\n{}\r\n0\r\n\r\n" +
             last,
         1, "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string reply = overTLS(server.port(), test.bytes);
        // The first status line is everything before the first CRLF.
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), test.firstStatus) << reply;
        // Replies are counted by each "HTTP/1.1 " found, searching again from one past the last
        // hit. For the three pipelined GETs this finds three.
        std::size_t replies = 0;
        for (std::size_t at = reply.find("HTTP/1.1 "); at != std::string::npos;
             at = reply.find("HTTP/1.1 ", at + 1))
            ++replies;
        EXPECT_EQ(replies, test.replies) << reply;
        // In the malformed cases a single reply means the trailing last request got no answer. The
        // Connection: close header shows the server ended the connection after the bad request.
        if (test.replies == 1) {
            EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
        }
    }
}

// An option value that cannot be parsed must make start() return false, and error() must name the
// flag so the failure can be traced.
TEST(ServerProcess, ReportsAServerThatCannotStart) {
    ServerProcess::Options options;
    options.extraArgs = {"--pwhash-ops", "not-a-number"};
    ServerProcess server(options);
    EXPECT_FALSE(server.start());
    EXPECT_NE(server.error().find("--pwhash-ops"), std::string::npos) << server.error();
}

} // namespace
} // namespace quilm::test
