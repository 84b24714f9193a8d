#pragma once

// Starts a real quilm-server for a test: on 127.0.0.1 with a free port, a temporary data folder
// and a mail folder, all removed again when the ServerProcess ends. The binary comes from
// QUILM_SERVER_BINARY when it is set, else it is the one this build made.
//
//     quilm::test::ServerProcess server;
//     ASSERT_TRUE(server.start()) << server.error();
//     httplib::Client client(server.baseURL());
//     ...
//     server.kill();                      // like a crash: SIGKILL
//     ASSERT_TRUE(server.restart());      // same data folder, same port when it is free

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quilm::test {

class ServerProcess {
public:
    struct Options {
        // Give the server a mail folder, so that reset codes can be read back.
        bool mail = true;
        // Appended to the command line; they override the defaults below, which make password
        // hashing cheap and idle connections short so that tests run and stop quickly.
        std::vector<std::string> extraArgs;
        std::chrono::milliseconds startTimeout{15000};
    };

    ServerProcess();
    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server and waits for its "listening on" line. False, with the reason and the
    // server's output in error(), when it does not come up.
    bool start();
    // SIGTERM and wait; true when the server exited cleanly (status 0).
    bool stop();
    // SIGKILL and wait: the server gets no chance to clean up.
    void kill();
    // Stops the server if it runs, then starts it again on the same data folder, on the same
    // port when that port is still free (so clients keep their base URL).
    bool restart();
    bool isRunning();

    // "http://127.0.0.1:PORT"; empty before the first start.
    const std::string& baseURL() const { return baseURL_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const std::filesystem::path& mailDir() const { return mailDir_; }
    const std::string& error() const { return error_; }
    // Everything the server wrote to stdout and stderr (over all its runs).
    std::string log() const;

    // The e-mails in the mail folder, oldest first.
    std::vector<std::filesystem::path> mails() const;
    // The code of the newest reset e-mail (to `email`, compared without letter case, when
    // given); nothing when there is none.
    std::optional<std::string> latestResetCode(std::string_view email = {}) const;

    // The quilm-server binary this launcher runs.
    static std::filesystem::path binaryPath();

private:
    bool launch(int port);
    bool waitForListening(std::size_t logOffset);
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    Options options_;
    std::filesystem::path root_;
    std::filesystem::path dataDir_;
    std::filesystem::path mailDir_;
    std::filesystem::path logFile_;
    pid_t pid_ = -1;
    std::string host_;
    int port_ = 0;
    std::string baseURL_;
    std::string error_;
};

// The e-mails (.eml) in a mail folder, oldest first, and the code of the newest reset e-mail
// there (to `email`, compared without letter case, when given).
std::vector<std::filesystem::path> mailsIn(const std::filesystem::path& folder);
std::optional<std::string> latestResetCodeIn(const std::filesystem::path& folder,
                                             std::string_view email = {});

} // namespace quilm::test
