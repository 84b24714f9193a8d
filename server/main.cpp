// quilm-server: the Quilm HTTP JSON API. Prints "listening on http://HOST:PORT" once it accepts
// connections and shuts down cleanly on SIGINT or SIGTERM.

#include "Accounts.h"
#include "Config.h"
#include "ConnectionGuard.h"
#include "ConnectionThreads.h"
#include "Crypto.h"
#include "HTTPAPI.h"
#include "Mailer.h"
#include "Records.h"
#include "SQLiteStorage.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace quilm::server;

std::string hostForUrl(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// cpp-httplib listens with a backlog of 5: a burst of new connections overflows it and each one
// dropped waits a second or more for the client to try again. Listening again on the bound
// socket sets the system's largest backlog instead.
template <class Base> class WideBacklog : public Base {
public:
    using Base::Base;
    bool widenBacklog() { return ::listen(this->svr_sock_, SOMAXCONN) == 0; }
};

struct Listener {
    std::unique_ptr<httplib::Server> server;
    std::function<bool()> widenBacklog;
};

template <class S, class... Args> Listener makeListener(Args&&... args) {
    auto server = std::make_unique<WideBacklog<S>>(std::forward<Args>(args)...);
    auto* raw = server.get();
    return {std::move(server), [raw] { return raw->widenBacklog(); }};
}

Listener makeServer(const Config& config) {
    if (!config.tlsCert)
        return makeListener<httplib::Server>();
    Listener listener =
        makeListener<httplib::SSLServer>(config.tlsCert->c_str(), config.tlsKey->c_str());
    if (!listener.server->is_valid())
        return {};
    return listener;
}

int run(const Config& config) {
    std::error_code error;
    // The database holds password and token hashes: a new data folder is the owner's alone.
    if (std::filesystem::create_directories(config.dataDir, error))
        std::filesystem::permissions(config.dataDir, std::filesystem::perms::owner_all, error);
    if (error) {
        std::cerr << "quilm-server: cannot create the data folder " << config.dataDir << ": "
                  << error.message() << "\n";
        return 1;
    }
    // Files left by an older server, or copied in by hand, may be readable by others.
    for (const char* name : {"quilm.sqlite3", "quilm.sqlite3-wal", "quilm.sqlite3-shm"}) {
        const std::filesystem::path file = config.dataDir / name;
        if (std::filesystem::exists(file, error))
            std::filesystem::permissions(
                file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                error);
    }
    initCrypto();
    SQLiteStorage storage(config.dataDir / "quilm.sqlite3");
    PasswordHasher hasher(config.pwhashOps, config.pwhashMem);
    Mailer mailer(config.mailDir, systemClock(), stderrLog());
    if (config.mailDir) {
        std::filesystem::create_directories(*config.mailDir, error);
        std::cerr << "quilm-server: e-mails go to " << config.mailDir->string() << "\n";
    } else {
        std::cerr << "quilm-server: no mail folder (--mail-dir), so no e-mail is sent: password "
                     "reset codes cannot reach anyone\n";
    }
    Accounts accounts(storage, hasher, mailer, systemClock(), stderrLog());
    Records records(storage, systemClock(), config.maxAccountBytes);
    HTTPAPI api(accounts, records, stderrLog());

    Listener listener = makeServer(config);
    std::unique_ptr<httplib::Server>& server = listener.server;
    if (!server) {
        std::cerr << "quilm-server: cannot use the TLS certificate and key\n";
        return 1;
    }
    ConnectionGuard guard({static_cast<std::size_t>(config.maxConnectionsPerAddress),
                           std::chrono::seconds(config.keepAliveSeconds),
                           std::chrono::seconds(config.requestSeconds),
                           config.tlsCert.has_value()});
    guard.install();
    // Each connection holds its thread while it is open, keep-alive included.
    server->new_task_queue = [&config] {
        return new ConnectionThreads(static_cast<std::size_t>(config.maxConnections));
    };
    // Replies go out as headers then body; without this, delayed ACKs add 40 ms to each.
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(10000);
    server->set_keep_alive_timeout(config.keepAliveSeconds);
    api.install(*server);

    int port = config.port;
    if (port == 0) {
        port = server->bind_to_any_port(config.host);
        if (port <= 0)
            port = -1;
    } else if (!server->bind_to_port(config.host, port)) {
        port = -1;
    }
    if (port < 0 || !listener.widenBacklog()) {
        std::cerr << "quilm-server: cannot listen on " << config.host << ":" << config.port << "\n";
        return 1;
    }

    // SIGINT and SIGTERM are blocked in every thread and taken here, so that stopping happens
    // in plain code rather than in a signal handler.
    std::atomic<bool> ended = false;
    std::thread signalWaiter([&server, &ended] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        int signal = 0;
        sigwait(&set, &signal);
        // stop() does nothing before the listening loop runs: a signal that comes that early
        // waits for the loop, which would otherwise never end.
        while (!server->is_running() && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server->stop();
    });

    std::cout << "listening on " << (config.tlsCert ? "https" : "http") << "://"
              << hostForUrl(config.host) << ":" << port << std::endl;
    const bool ok = server->listen_after_bind();
    ended = true;
    // Wakes the signal thread when listening ended for another reason.
    kill(getpid(), SIGTERM);
    signalWaiter.join();
    std::cerr << "quilm-server: stopped\n";
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Every file the server makes (database, its journal files, e-mails) holds secrets or their
    // hashes: the owner's alone, whatever folder they land in.
    umask(077);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    const std::vector<std::string> args(argv + 1, argv + argc);
    auto config = parseConfig(args, processEnvironment());
    if (!config) {
        std::cerr << "quilm-server: " << config.error() << "\n\n" << usageText();
        return 2;
    }
    if (config->showHelp) {
        std::cout << usageText();
        return 0;
    }
    try {
        return run(*config);
    } catch (const std::exception& e) {
        std::cerr << "quilm-server: " << e.what() << "\n";
        return 1;
    }
}
