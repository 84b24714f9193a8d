#include "ConnectionGuard.h"

#include "ClientAddress.h"
#include "RequestFraming.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>

#include <openssl/ssl.h>

namespace quilm::server {

using SteadyClock = std::chrono::steady_clock;

struct ConnectionGuard::Ticket {
    ConnectionGuard* guard = nullptr;
    std::string address;
    // A duplicate of the connection's descriptor: its number stays ours after the library has
    // closed its own, so the watchdog never shuts down a socket that reused the number.
    int watchFd = -1;
    SteadyClock::time_point deadline = SteadyClock::time_point::max();
    // The library's descriptor, which its reads name, and the framing of what they read.
    int fd = -1;
    bool tls = false;
    // The connection's TLS session once the library has read through it.
    SSL* ssl = nullptr;
    RequestFraming framing;

    // A read of at most `length` bytes through the framing, given a way to look at what has
    // arrived without taking it and a way to take it.
    template <class Peek, class Take>
    long receive(void* buffer, std::size_t length, Peek peek, Take take);

    // However the connection ends, even unserved, its place is given back.
    ~Ticket() {
        if (watchFd >= 0)
            close(watchFd);
        if (guard != nullptr)
            guard->release(address);
    }
};

namespace {

std::atomic<ConnectionGuard*> installed{nullptr};
// Set by accept() and taken by the connection queue on the listening thread.
thread_local std::shared_ptr<ConnectionGuard::Ticket> justAccepted;
// The connection the current thread serves.
thread_local std::shared_ptr<ConnectionGuard::Ticket> current;

} // namespace

template <class Peek, class Take>
long ConnectionGuard::Ticket::receive(void* buffer, std::size_t length, Peek peek, Take take) {
    if (!framing.fault().empty() || framing.ended())
        return 0;
    char* bytes = static_cast<char*>(buffer);
    if (const std::size_t blind = framing.blindly(length)) {
        const long n = take(bytes, blind);
        if (n > 0)
            framing.take({bytes, static_cast<std::size_t>(n)});
        return n;
    }
    // Looked at first and then read only as far as the request goes; the rest stays queued
    // for the next request.
    const long seen = peek(bytes, length);
    if (seen <= 0)
        return seen;
    const std::size_t taken = framing.take({bytes, static_cast<std::size_t>(seen)});
    if (taken == 0)
        return 0;
    return take(bytes, taken);
}

ConnectionGuard::ConnectionGuard(Limits limits) : limits_(limits), watchdog_([this] { watch(); }) {}

ConnectionGuard::~ConnectionGuard() {
    ConnectionGuard* self = this;
    installed.compare_exchange_strong(self, nullptr);
    // Admitted by the last accept() but never served; the listening thread ends the guard.
    justAccepted.reset();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
}

void ConnectionGuard::install() {
    installed = this;
}

bool ConnectionGuard::admit(int fd, const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        std::size_t& count = perAddress_[address];
        if (count >= limits_.perAddress)
            return false;
        ++count;
    }
    auto ticket = std::make_shared<Ticket>();
    ticket->guard = this;
    ticket->address = address;
    ticket->watchFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    ticket->fd = fd;
    ticket->tls = limits_.tls;
    setDeadline(*ticket, limits_.idle + limits_.request);
    {
        std::lock_guard lock(mutex_);
        open_.emplace(ticket.get(), ticket);
    }
    justAccepted = std::move(ticket);
    return true;
}

void ConnectionGuard::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second == 0)
        perAddress_.erase(it);
}

std::shared_ptr<ConnectionGuard::Ticket> ConnectionGuard::takeAccepted() {
    return std::exchange(justAccepted, nullptr);
}

void ConnectionGuard::serving(const std::shared_ptr<Ticket>& ticket) {
    current = ticket;
}

void ConnectionGuard::served(const std::shared_ptr<Ticket>& ticket) {
    current.reset();
    if (!ticket)
        return;
    ConnectionGuard& guard = *ticket->guard;
    std::lock_guard lock(guard.mutex_);
    guard.open_.erase(ticket.get());
}

void ConnectionGuard::setDeadline(Ticket& ticket, SteadyClock::duration fromNow) {
    std::lock_guard lock(mutex_);
    ticket.deadline = fromNow == SteadyClock::duration::max() ? SteadyClock::time_point::max()
                                                              : SteadyClock::now() + fromNow;
}

void ConnectionGuard::headArrived(bool bodyFollows) {
    if (current)
        current->guard->setDeadline(
            *current, bodyFollows ? SteadyClock::duration(current->guard->limits_.request)
                                  : SteadyClock::duration::max());
}

void ConnectionGuard::bodyArrived() {
    if (current)
        current->guard->setDeadline(*current, SteadyClock::duration::max());
}

void ConnectionGuard::replied() {
    if (!current)
        return;
    current->framing.next();
    current->guard->setDeadline(*current,
                                current->guard->limits_.idle + current->guard->limits_.request);
}

std::string ConnectionGuard::framingFault() {
    return current ? current->framing.fault() : std::string();
}

void ConnectionGuard::watch() {
    std::unique_lock lock(mutex_);
    // Held until the lock is let go: a ticket's last owner must not end it under the lock.
    std::vector<std::shared_ptr<Ticket>> held;
    while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) {
        const auto now = SteadyClock::now();
        for (auto it = open_.begin(); it != open_.end();) {
            const std::shared_ptr<Ticket> ticket = it->second.lock();
            if (!ticket) {
                it = open_.erase(it);
                continue;
            }
            if (ticket->deadline < now) {
                // The reading thread sees the end of the stream and closes the connection.
                shutdown(ticket->watchFd, SHUT_RDWR);
                ticket->deadline = SteadyClock::time_point::max();
            }
            held.push_back(ticket);
            ++it;
        }
        lock.unlock();
        held.clear();
        lock.lock();
    }
}

} // namespace quilm::server

namespace {

using quilm::server::current;

// The library's own functions, which the definitions below stand in front of.
template <class F> F* original(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

// Only calls from the thread that serves the connection, for its descriptor or TLS session,
// are framed; every other call in the process is passed on as it is.
bool servingFd(int fd) {
    return current && current->fd == fd;
}

} // namespace

// cpp-httplib reads plain connections with recv(). Peeks read nothing and are passed on (the
// library peeks to see whether the client is still there).
extern "C" ssize_t recv(int fd, void* buffer, size_t length, int flags) {
    if (servingFd(fd) && !current->tls && (flags & MSG_PEEK) == 0)
        return current->receive(
            buffer, length,
            [&](char* to, std::size_t n) {
                return recvfrom(fd, to, n, flags | MSG_PEEK, nullptr, nullptr);
            },
            [&](char* to, std::size_t n) { return recvfrom(fd, to, n, flags, nullptr, nullptr); });
    return recvfrom(fd, buffer, length, flags, nullptr, nullptr);
}

// And TLS connections with SSL_read(), which decrypts what they send.
extern "C" int SSL_read(SSL* ssl, void* buffer, int length) {
    static auto* const read = original<int(SSL*, void*, int)>("SSL_read");
    if (length <= 0 || !servingFd(SSL_get_fd(ssl)) || !current->tls)
        return read(ssl, buffer, length);
    current->ssl = ssl;
    return static_cast<int>(current->receive(
        buffer, static_cast<std::size_t>(length),
        [ssl](char* to, std::size_t n) { return SSL_peek(ssl, to, static_cast<int>(n)); },
        [ssl](char* to, std::size_t n) { return read(ssl, to, static_cast<int>(n)); }));
}

extern "C" void SSL_free(SSL* ssl) {
    static auto* const free = original<void(SSL*)>("SSL_free");
    if (current && current->ssl == ssl)
        current->ssl = nullptr;
    free(ssl);
}

// Between requests the library waits with poll() for the socket to become readable. A TLS
// session may already hold the next request, decrypted or not, with nothing left on the socket.
// (Only then: while a reply goes out the library polls to see whether the client is still there,
// and then peeks at the socket itself.)
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    static auto* const wait = original<int(pollfd*, nfds_t, int)>("poll");
    if (count == 1 && (fds[0].events & POLLIN) != 0 && servingFd(fds[0].fd) && current->ssl &&
        current->framing.waiting() && SSL_has_pending(current->ssl) == 1) {
        fds[0].revents = POLLIN;
        return 1;
    }
    return wait(fds, count, timeout);
}

// cpp-httplib's listening loop calls accept(); this definition in the program comes before the
// C library's. Connections over an address's share are closed at once; the loop is told to try
// again (EMFILE makes it pause a millisecond) only when no other connection is waiting.
extern "C" int accept(int listener, sockaddr* address, socklen_t* length) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, 0);
        quilm::server::ConnectionGuard* guard = quilm::server::installed;
        if (fd < 0 || guard == nullptr || guard->admit(fd, quilm::server::clientOf(peer))) {
            if (fd >= 0 && address != nullptr && length != nullptr) {
                std::memcpy(address, &peer, std::min<std::size_t>(*length, peerLength));
                *length = peerLength;
            }
            return fd;
        }
        close(fd);
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 0) <= 0) {
            errno = EMFILE;
            return -1;
        }
    }
}
