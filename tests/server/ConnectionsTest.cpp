// Many connections at once: slow, idle and busy ones must not keep other clients waiting. Over
// loopback, bounded in count and time; other client addresses are other 127.0.0.x.

#include "ServerClient.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace quilm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Each test gets its own server and one signed-up account; token is the bearer token that lets
// other clients get 200 from /v1/me.
class ConnectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        ServerClient owner(server.baseURL());
        ASSERT_FALSE(owner.signUp("busy@example.com").empty());
        token = owner.token();
    }

    ServerProcess server;
    std::string token;
};

TEST_F(ConnectionsTest, SlowAndIdleConnectionsDoNotHoldUpOtherClients) {
    // 150 clients from one address send a request head one line a second; 100 from another
    // connect and send nothing.
    std::atomic<bool> done{false};
    // connected counts the threads whose connection is open, so the main thread can wait for all
    // 250 before it starts timing.
    std::atomic<int> connected{0};
    std::vector<std::thread> attackers;
    for (int i = 0; i < 250; ++i) {
        const bool slow = i < 150;
        // Slow threads send a request line and one header, then another header every 100 ms, so
        // their head never ends; idle threads hold their socket silently. A failed send means the
        // server closed the connection, which ends that thread early.
        attackers.emplace_back([&, slow] {
            RawConnection raw(server.port(), slow ? "127.0.0.2" : "127.0.0.3");
            ++connected;
            if (slow)
                raw.send("GET /v1/me HTTP/1.1\r\nHost: x\r\n");
            while (!done) {
                std::this_thread::sleep_for(100ms);
                if (slow && !raw.send("X-Slow: 1\r\n"))
                    break;
            }
        });
    }
    // Waits at most 200 × 100 ms = 20 s for all 250 connections, then 300 ms more so the server
    // has taken them in.
    for (int wait = 0; wait < 200 && connected < 250; ++wait)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(300ms);
    double worst = 0;
    // Ten fresh clients from the default address each time one signed-in request, keeping the
    // slowest duration; once one takes a second the test has already failed, so the loop stops.
    for (int i = 0; i < 10; ++i) {
        const auto start = SteadyClock::now();
        ServerClient other(server.baseURL(), token);
        EXPECT_EQ(other.get("/v1/me").status, 200);
        worst = std::max(worst, std::chrono::duration<double>(SteadyClock::now() - start).count());
        if (worst >= 1.0)
            break;
        std::this_thread::sleep_for(100ms);
    }
    // done must be set before the joins, or the threads would loop forever.
    done = true;
    for (std::thread& attacker : attackers)
        attacker.join();
    EXPECT_LT(worst, 1.0) << "seconds for the slowest answer";
}

TEST_F(ConnectionsTest, EveryOneOfManyKeepAliveClientsGetsAnswers) {
    constexpr int clients = 100;
    // Each thread writes only its own slot, so the counts need no lock; they are read only after
    // every thread has joined.
    std::vector<int> answers(clients, 0);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // Each client from its own address, on one connection that it keeps.
            httplib::Client client(server.baseURL());
            client.set_interface("127.0.1." + std::to_string(c + 1));
            client.set_keep_alive(true);
            client.set_read_timeout(10s);
            const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
            while (!done) {
                auto reply = client.Get("/v1/me", headers);
                // Answers that arrive after done is set are not counted, so every client is judged
                // on the same 3 s window.
                if (reply && reply->status == 200 && !done)
                    ++answers[c];
            }
        });
    }
    std::this_thread::sleep_for(3s);
    done = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GE(*std::min_element(answers.begin(), answers.end()), 5)
        << "answers to the least served client in 3 s";
}

TEST(ConnectionLimits, OneAddressHoldsNoMoreThanItsShare) {
    ServerProcess::Options options;
    // Eight connections per address, and idle connections kept 5 s, far longer than the 150 ms
    // wait below, so only the connections over the limit can be closed during the check.
    options.extraArgs = {"--max-connections-per-address", "8", "--keep-alive", "5"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 12; ++i) {
        held.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.2"));
        ASSERT_TRUE(held.back()->connected());
    }
    // The ones over the share are closed at once; the others wait for their request.
    int closed = 0;
    for (auto& connection : held)
        closed += connection->readable(150ms) && connection->receive(0ms).empty() ? 1 : 0;
    EXPECT_EQ(closed, 4);
    // Another address still gets an answer, 401 for lack of a token, so the limit applies per
    // address and not to the whole server.
    EXPECT_EQ(ServerClient(server.baseURL(), "", "127.0.0.3").get("/v1/me").status, 401);
    // A place is free again once a connection ends.
    held.front().reset();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ServerClient(server.baseURL(), "", "127.0.0.2").get("/v1/me").status, 401);
}

TEST(ConnectionLimits, ARequestMustArriveWithinItsTimeHoweverSlowly) {
    ServerProcess::Options options;
    options.extraArgs = {"--request-timeout", "1", "--keep-alive", "1"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    struct Case {
        const char* what;
        std::string start;
        std::string trickle;
    } cases[] = {
        {"a head", "GET /v1/me HTTP/1.1\r\nHost: x\r\n", "X-Slow: 1\r\n"},
        {"a body", "POST /v1/password/forgot HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n",
         "          "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The trickle keeps the request from ever ending: a header line every 100 ms for the head,
        // or ten spaces against the 100000 announced bytes of the body, so only a time limit on
        // the whole request can end it.
        RawConnection slow(server.port());
        ASSERT_TRUE(slow.send(test.start));
        const auto start = SteadyClock::now();
        bool open = true;
        // Idle wait plus request time, and the watchdog's round.
        while (open && SteadyClock::now() - start < 5s) {
            std::this_thread::sleep_for(100ms);
            // The connection counts as open until a send fails or the socket turns readable,
            // meaning the server has answered or closed.
            open = slow.send(test.trickle) && !slow.readable(0ms);
        }
        EXPECT_FALSE(open) << "still open after 5 s";
    }
}

} // namespace
} // namespace quilm::test
