#pragma once

// Limits on connections that cpp-httplib has no settings for: how many one client address may
// hold open, and how long a request head (and then its body) may take to arrive in all, however
// slowly it trickles in. The library offers no accept hook, so the server's accept() is
// replaced (see ConnectionGuard.cpp) while a guard is installed: it refuses connections over the
// per-address cap and hands each admitted one to the thread that serves it. A watchdog shuts
// down connections that miss their deadline; the library then sees the end of the stream.
// The library's reads of an admitted connection go through its RequestFraming (the process's
// recv(), and for TLS SSL_read(), are replaced too), so that it never reads past the request
// it serves.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace quilm::server {

class ConnectionGuard {
public:
    struct Limits {
        std::size_t perAddress = 64;
        // An idle connection's wait for its next request (the keep-alive time).
        std::chrono::seconds idle{5};
        // A request head, and then its body, must arrive within this.
        std::chrono::seconds request{10};
        // Connections speak TLS: requests are framed as OpenSSL decrypts them.
        bool tls = false;
    };

    // One admitted connection, from accept to close.
    struct Ticket;

    explicit ConnectionGuard(Limits limits);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // Becomes the guard of the process's accept() calls; the destructor steps down.
    void install();

    // For the connection queue, right after accept() on the same thread: the connection just
    // admitted (nothing when no guard is installed).
    static std::shared_ptr<Ticket> takeAccepted();
    // Around the serving of a connection, on its thread.
    static void serving(const std::shared_ptr<Ticket>& ticket);
    static void served(const std::shared_ptr<Ticket>& ticket);

    // From the request handlers, on the connection's thread: a request head has arrived (the
    // body, when there is one, gets the request time again); the body is in; the reply is out
    // (the next head gets the idle and the request time).
    static void headArrived(bool bodyFollows);
    static void bodyArrived();
    static void replied();
    // Why the current request's framing failed, or empty. Its reply must close the connection.
    static std::string framingFault();

    // For the replaced accept(): false when the address holds its share of connections.
    bool admit(int fd, const std::string& address);

private:
    void release(const std::string& address);
    void setDeadline(Ticket& ticket, std::chrono::steady_clock::duration fromNow);
    void watch();

    Limits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::unordered_map<Ticket*, std::weak_ptr<Ticket>> open_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watchdog_;
};

} // namespace quilm::server
