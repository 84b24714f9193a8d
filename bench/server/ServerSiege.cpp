// quilm-server under hostile and heavy load, over loopback, as figures rather than benchmarks:
//   slow    150 connections from one address that send one header line every 2 s, while a
//           client from another address asks GET /v1/me on a fresh connection every 250 ms
//   idle    200 connections from one address that send nothing and reconnect when closed,
//           with the same probing client
//   clients 120 keep-alive clients, each from its own address, looping on GET /v1/me for 10 s
//   pulls   8 concurrent full pulls of a 100,000-task account, with the server's resident memory
//   pulls32 the same with 32
//   lists   8 concurrent GET /v1/tasks?view=inbox of that account (every task is in it)
// Usage: server_siege [slow|idle|clients|pulls|pulls32|lists]... (all when none is named). The
// server runs with its production defaults apart from cheap password hashing.

#include "SeededAccount.h"
#include "ServerProcess.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quilm::test::ServerProcess;
using Clock = std::chrono::steady_clock;

// Measures elapsed time on the steady clock, so a change to the system clock during a run cannot
// distort a timing.
double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int rawConnect(int port, const char* from) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The local port is left at zero, so the kernel picks an ephemeral port; only the source
    // address is fixed.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Pairs the server under test with the bearer token of the account that signUp creates. probe and
// keepAliveClients send that token.
struct Server {
    ServerProcess process;
    std::string token;

    explicit Server(ServerProcess::Options options) : process(std::move(options)) {}
};

// Turns mail off and passes "--keep-alive 5" as extra arguments; every other setting keeps
// ServerProcess's defaults.
ServerProcess::Options productionLike() {
    ServerProcess::Options options;
    options.mail = false;
    options.extraArgs = {"--keep-alive", "5"};
    return options;
}

// Creates the account with POST /v1/enter and "create" set, then keeps the token nested at
// token.token in the reply. A missing reply or a status other than 200 returns false, which
// withServer reports as a failed start.
bool signUp(Server& server) {
    httplib::Client client(server.process.baseURL());
    auto reply = client.Post(
        "/v1/enter", R"({"email":"siege@example.com","password":"siege password","create":true})",
        "application/json");
    if (!reply || reply->status != 200)
        return false;
    auto json = quilm::decodeJSON<quilm::JSONValue>(reply->body);
    server.token = json->find("token")->find("token")->asString();
    return true;
}

// Fresh-connection GET /v1/me from 127.0.0.1 every 250 ms for `span`; prints the figures.
void probe(Server& server, std::chrono::seconds span) {
    std::vector<double> times;
    int failed = 0;
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        // A new httplib::Client for each request opens a fresh connection every time, which shows
        // whether the server still accepts new connections while it is under siege.
        httplib::Client client(server.process.baseURL());
        // The long timeouts make a blocked request show up as a long time rather than as a quick
        // failure.
        client.set_connection_timeout(10s);
        client.set_read_timeout(20s);
        const auto start = Clock::now();
        auto reply = client.Get("/v1/me", {{"Authorization", "Bearer " + server.token}});
        if (!reply || reply->status != 200)
            ++failed;
        // Failed requests are timed too, so the median and the worst figure include them.
        times.push_back(millisSince(start));
        std::this_thread::sleep_for(250ms);
    }
    // Sorting puts the median at the middle index and the worst time at the back. For example, 31
    // probes in 8 s give a median of times[15].
    std::sort(times.begin(), times.end());
    std::printf("  probe from another address: %zu requests, %d failed, median %.1f ms, "
                "worst %.1f ms\n",
                times.size(), failed, times[times.size() / 2], times.back());
}

void slowConnections(Server& server) {
    std::printf("slow: 150 connections from 127.0.0.2, one header line every 2 s\n");
    std::atomic<bool> stop{false};
    std::vector<int> fds;
    for (int i = 0; i < 150; ++i) {
        const int fd = rawConnect(server.process.port(), "127.0.0.2");
        // A connection that fails is dropped, and only the open descriptors are kept in fds.
        if (fd >= 0) {
            const std::string start = "GET /v1/me HTTP/1.1\r\nHost: x\r\n";
            // MSG_NOSIGNAL makes a send on a connection the server has closed return an error
            // instead of raising SIGPIPE, which would end the bench.
            send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            fds.push_back(fd);
        }
    }
    std::thread trickle([&] {
        while (!stop) {
            for (int fd : fds)
                send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
            // Waits 2 s in 100 ms steps and checks stop at each step, so the join below waits at
            // most about 100 ms.
            for (int i = 0; i < 20 && !stop; ++i)
                std::this_thread::sleep_for(100ms);
        }
    });
    // The pause lets the server accept the held connections before probing begins.
    std::this_thread::sleep_for(500ms);
    probe(server, 8s);
    stop = true;
    trickle.join();
    // Closing the sockets only after the join means the trickle thread never sends on a closed
    // descriptor.
    for (int fd : fds)
        close(fd);
}

// Each of 200 threads holds one silent connection from 127.0.0.3. When the server closes it, the
// thread reconnects at once, so the pressure from idle connections stays constant however the
// server evicts them.
void idleConnections(Server& server) {
    std::printf("idle: 200 connections from 127.0.0.3 that reconnect when closed\n");
    std::atomic<bool> stop{false};
    std::vector<std::thread> holders;
    for (int i = 0; i < 200; ++i) {
        holders.emplace_back([&] {
            while (!stop) {
                const int fd = rawConnect(server.process.port(), "127.0.0.3");
                // A failed connect backs off for 100 ms instead of spinning.
                if (fd < 0) {
                    std::this_thread::sleep_for(100ms);
                    continue;
                }
                char byte;
                // The 200 ms receive timeout wakes the inner loop so it can check stop. A timeout
                // returns EAGAIN or EWOULDBLOCK and does not count as a close.
                timeval wait{0, 200000};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                while (!stop) {
                    const ssize_t n = recv(fd, &byte, 1, 0);
                    // n == 0 means the server closed the connection, and any other error also ends
                    // it. Bytes that arrive are ignored.
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                        break;
                }
                close(fd);
            }
        });
    }
    std::this_thread::sleep_for(500ms);
    probe(server, 8s);
    stop = true;
    for (std::thread& holder : holders)
        holder.join();
}

// Runs 120 threads, each with its own keep-alive client, looping on GET /v1/me for 10 s. Each
// thread writes only its own slot, indexed by c, in answers, worst and slow, so those vectors need
// no lock. failed is shared by all threads and is therefore atomic.
void keepAliveClients(Server& server) {
    constexpr int clients = 120;
    std::printf("clients: %d keep-alive clients looping on GET /v1/me for 10 s\n", clients);
    std::vector<int> answers(clients, 0);
    std::vector<double> worst(clients, 0);
    std::vector<int> slow(clients, 0);
    std::atomic<int> failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // Each client from its own address, as on a network.
            httplib::Client client(server.process.baseURL());
            client.set_interface("127.0.1." + std::to_string(c + 1));
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30s);
            const httplib::Headers headers = {{"Authorization", "Bearer " + server.token}};
            while (!stop) {
                const auto start = Clock::now();
                auto reply = client.Get("/v1/me", headers);
                // A request that was still waiting when the run ended counts with its wait.
                const double took = millisSince(start);
                worst[c] = std::max(worst[c], took);
                // A wait counts as slow when it exceeds 1,000 ms.
                slow[c] += took > 1000 ? 1 : 0;
                // A reply that arrives after stop counts as neither an answer nor a failure; only
                // its time is kept.
                if (stop)
                    break;
                if (reply && reply->status == 200)
                    ++answers[c];
                else
                    ++failed;
            }
        });
    }
    std::this_thread::sleep_for(10s);
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    // A client with fewer than 2 answers in the 10 s counts as starved, even if it had no
    // failures.
    const int starved = static_cast<int>(
        std::count_if(answers.begin(), answers.end(), [](int n) { return n < 2; }));
    std::printf("  answers per client: min %d, max %d; clients with fewer than 2: %d; failed %d; "
                "waits over 1 s: %d; worst wait %.0f ms\n",
                *std::min_element(answers.begin(), answers.end()),
                *std::max_element(answers.begin(), answers.end()), starved, failed.load(),
                std::accumulate(slow.begin(), slow.end(), 0),
                *std::max_element(worst.begin(), worst.end()));
}

// Reads /proc/<pid>/status and returns the number after the first line that starts with `field`.
// For example, "VmRSS:   52340 kB" yields 52340, because stol skips the leading spaces and stops
// at " kB". Returns -1 when no line matches or the file cannot be read. The value is in KiB.
long residentKiB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 is a prefix test.
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// `path`: the full pull, or a task list.
void concurrentPulls(int pulls, const std::string& path = "/v1/sync") {
    std::printf("pulls: %d concurrent GET %s of 100,000 tasks\n", pulls, path.c_str());
    // Each call gets its own fresh server. Its database is seeded directly before the process
    // starts, so the account is not built over HTTP.
    Server server(productionLike());
    const auto token = quilm::test::seedAccount(server.process.dataDir() / "quilm.sqlite3",
                                                "pull@example.com", 100000);
    // The token is stored even when empty, so that one check below covers both a failed seed and a
    // failed start.
    server.token = token.value_or("");
    if (!token || !server.process.start()) {
        std::printf("  could not seed or start: %s\n", server.process.error().c_str());
        return;
    }
    const pid_t pid = server.process.pid();
    const long before = residentKiB(pid, "VmRSS:");
    std::atomic<bool> done{false};
    long peak = before;
    // Samples VmRSS every 5 ms from before the first pull until 2 s after the last. peak is a
    // plain long written only by this thread and read only after the join.
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, residentKiB(pid, "VmRSS:"));
            std::this_thread::sleep_for(5ms);
        }
    });
    std::atomic<std::size_t> bytes{0};
    std::atomic<int> failed{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < pulls; ++i) {
        threads.emplace_back([&] {
            httplib::Client client(server.process.baseURL());
            client.set_read_timeout(120s);
            std::size_t got = 0;
            // The content receiver counts body bytes as they arrive and returns true to keep
            // receiving. got belongs to each thread, and bytes is the shared total.
            auto reply = client.Get(path, {{"Authorization", "Bearer " + server.token}},
                                    [&](const char*, std::size_t length) {
                                        got += length;
                                        return true;
                                    });
            if (!reply || reply->status != 200)
                ++failed;
            bytes += got;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // took runs until the last pull has finished.
    const double took = millisSince(start);
    // The pause lets the "after" figure show what the server keeps once the replies are done.
    std::this_thread::sleep_for(2s);
    done = true;
    sampler.join();
    const long after = residentKiB(pid, "VmRSS:");
    // The per-pull size is bytes / pulls in units of 1e6 bytes. Memory figures are KiB / 1024, so
    // 204800 KiB prints as 200 MB.
    std::printf("  %d failed, %.1f MB each, %.0f ms for all; resident memory before %.0f MB, "
                "peak %.0f MB (+%.0f MB), 2 s after %.0f MB\n",
                failed.load(), static_cast<double>(bytes) / pulls / 1e6, took, before / 1024.0,
                peak / 1024.0, (peak - before) / 1024.0, after / 1024.0);
}

// Starts a fresh server and signs up before running the scenario; if either step fails, it prints
// the error and skips the scenario. The Server is destroyed on return, so no scenario inherits
// another's connections.
template <class Scenario> void withServer(Scenario scenario) {
    Server server(productionLike());
    if (!server.process.start() || !signUp(server)) {
        std::printf("  could not start: %s\n", server.process.error().c_str());
        return;
    }
    scenario(server);
}

} // namespace

// Runs the named scenarios in the fixed order below, whatever the order of the arguments. Unknown
// names are ignored, and no arguments means every scenario. For example, "server_siege lists slow"
// runs slow and then lists.
int main(int argc, char** argv) {
    std::vector<std::string> wanted(argv + 1, argv + argc);
    const auto run = [&](const std::string& name) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    };
    if (run("slow"))
        withServer(slowConnections);
    if (run("idle"))
        withServer(idleConnections);
    if (run("clients"))
        withServer(keepAliveClients);
    if (run("pulls"))
        concurrentPulls(8);
    if (run("pulls32"))
        concurrentPulls(32);
    if (run("lists"))
        concurrentPulls(8, "/v1/tasks?view=inbox");
    return 0;
}
