/*
 * Runs the quilm-server binary as a child process for tests and keeps track of it by pid. The
 * constructor makes a temporary root holding the data folder, the optional mail folder and one log
 * file that every run appends to. launch() spawns the server with its output going to that log,
 * then polls the log, from the size it had before the spawn, for the line that reports the
 * listening address. waitForExit() is the one place that reaps the child and clears pid_, so
 * stop(), kill(), isRunning() and the destructor all go through it. The free functions at the end
 * read the mail folder the server writes.
 */
#include "ServerProcess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The server gets the test's own environment, handed to posix_spawn as it stands.
extern char** environ;

namespace quilm::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the file's content from byte `offset` to its end, or an empty string when the file cannot
// be opened; this lets a caller see only what the current run wrote to the shared log.
std::string readFrom(const fs::path& file, std::size_t offset) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.remove_suffix(1);
    return std::string(text);
}

// mkdtemp replaces the trailing XXXXXX in place, so the pattern string itself becomes the new
// folder's path; an empty path on failure makes launch() refuse to start.
fs::path makeTemporaryRoot() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quilm-server-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

} // namespace

ServerProcess::ServerProcess() : ServerProcess(Options{}) {}

ServerProcess::ServerProcess(Options options) : options_(std::move(options)) {
    root_ = makeTemporaryRoot();
    dataDir_ = root_ / "data";
    mailDir_ = root_ / "mail";
    logFile_ = root_ / "server.log";
    std::error_code ignored;
    // Errors are dropped here; only an empty root stops a later launch.
    fs::create_directories(dataDir_, ignored);
    if (options_.mail)
        fs::create_directories(mailDir_, ignored);
}

// A server that does not exit with status 0 after SIGTERM, or does not exit in time, is also sent
// kill(), which returns at once when stop() has already reaped it. The whole temporary root, log
// and mails included, is removed with the object.
ServerProcess::~ServerProcess() {
    if (pid_ > 0 && !stop())
        kill();
    std::error_code ignored;
    if (!root_.empty())
        fs::remove_all(root_, ignored);
}

// QUILM_SERVER_BUILT_BINARY is a compile-time definition; an empty environment value counts as
// unset.
fs::path ServerProcess::binaryPath() {
    if (const char* path = std::getenv("QUILM_SERVER_BINARY"); path != nullptr && *path != '\0')
        return path;
    return QUILM_SERVER_BUILT_BINARY;
}

bool ServerProcess::start() {
    if (pid_ > 0) {
        error_ = "the server is already running";
        return false;
    }
    // Port 0 lets the system pick a free port; the real one is read back from the log line.
    return launch(0);
}

// The old port is tried first so clients keep their base URL; when that launch fails, for example
// because the port was taken in the meantime, a second launch takes any free port.
bool ServerProcess::restart() {
    if (pid_ > 0)
        stop();
    const int previous = port_;
    if (previous > 0 && launch(previous))
        return true;
    return launch(0);
}

bool ServerProcess::launch(int port) {
    error_.clear();
    if (root_.empty()) {
        error_ = "could not make a temporary folder";
        return false;
    }
    const std::string binary = binaryPath().string();
    // The fixed flags keep password hashing cheap and idle connections short; options_.extraArgs
    // are appended after them so that they can override these values.
    std::vector<std::string> args = {binary,
                                     "--listen",
                                     "127.0.0.1:" + std::to_string(port),
                                     "--data",
                                     dataDir_.string(),
                                     "--pwhash-ops",
                                     "1",
                                     "--pwhash-mem",
                                     "8192",
                                     "--keep-alive",
                                     "1"};
    if (options_.mail) {
        args.push_back("--mail-dir");
        args.push_back(mailDir_.string());
    }
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    // argv points into the strings of `args`, which therefore must stay alive until posix_spawn
    // returns; the array ends with the null entry posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::error_code ignored;
    // This is the log size before this run. waitForListening reads only from here on, so a
    // "listening on" line left by an earlier run is not taken for this one.
    const std::size_t logOffset = fs::exists(logFile_, ignored)
                                      ? static_cast<std::size_t>(fs::file_size(logFile_, ignored))
                                      : 0;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Child stdin is /dev/null, stdout appends to the log (created with mode 0600) and stderr is a
    // copy of stdout, so both streams land in one file in order.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The server blocks and waits for its stop signals itself; it must not inherit a test's
    // signal mask or ignored signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and the default set above are not applied to the child.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int result =
        posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error_ = "cannot start " + binary + ": " + std::strerror(result);
        return false;
    }
    pid_ = pid;
    return waitForListening(logOffset);
}

bool ServerProcess::waitForListening(std::size_t logOffset) {
    static constexpr std::string_view marker = "listening on ";
    const auto deadline = std::chrono::steady_clock::now() + options_.startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string output = readFrom(logFile_, logOffset);
        if (const std::size_t at = output.find(marker); at != std::string::npos) {
            const std::size_t end = output.find('\n', at);
            // Waiting for the newline keeps a line that is still being written from being cut
            // short.
            if (end != std::string::npos) {
                baseURL_ = output.substr(at + marker.size(), end - at - marker.size());
                const std::size_t colon = baseURL_.rfind(':');
                const std::size_t hostStart = baseURL_.find("://") + 3;
                host_ = baseURL_.substr(hostStart, colon - hostStart);
                port_ = std::atoi(baseURL_.c_str() + colon + 1);
                return true;
            }
        }
        // A zero timeout only checks, reaping the child if it has already exited.
        if (std::optional<int> status = waitForExit(0ms)) {
            error_ = "quilm-server exited (status " + std::to_string(*status) +
                     ") before listening:\n" + output;
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    error_ = "quilm-server did not report listening in time:\n" + readFrom(logFile_, logOffset);
    kill();
    return false;
}

// Reaps the child with a non-blocking waitpid every 5 ms until the timeout. Gives the exit code,
// or 128 plus the signal number for a death by signal (SIGKILL gives 137), -1 when waitpid fails
// and 0 when nothing is running. Gives nothing when the child is still alive at the deadline, and
// pid_ is then kept.
std::optional<int> ServerProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0) {
            // Reaped by someone else: its status is gone.
            pid_ = -1;
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

// True when no child is running. A death by SIGTERM itself yields 143 from waitForExit and so
// counts as not clean; only the server's own exit with status 0 gives true.
bool ServerProcess::stop() {
    if (pid_ <= 0)
        return true;
    ::kill(pid_, SIGTERM);
    std::optional<int> status = waitForExit(20s);
    if (!status) {
        error_ = "quilm-server did not stop within 20 s of SIGTERM";
        kill();
        return false;
    }
    return *status == 0;
}

// Waiting reaps the killed child, so pid_ is cleared and a later start() is allowed.
void ServerProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitForExit(20s);
}

// Not const because waitForExit reaps: a child that has exited is noticed here and its pid
// cleared.
bool ServerProcess::isRunning() {
    return pid_ > 0 && !waitForExit(0ms);
}

// Reads from offset 0, so it holds the output of every run since construction.
std::string ServerProcess::log() const {
    return readFrom(logFile_, 0);
}

std::vector<fs::path> ServerProcess::mails() const {
    return mailsIn(mailDir_);
}

std::optional<std::string> ServerProcess::latestResetCode(std::string_view email) const {
    return latestResetCodeIn(mailDir_, email);
}

// A missing or unreadable folder sets `error` and yields an empty list instead of throwing.
std::vector<fs::path> mailsIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path());
    }
    // Names start with a UTC timestamp and a counter, so name order is sending order.
    std::sort(files.begin(), files.end());
    return files;
}

// Walks the mails newest first and gives the code of the first one that has a "Code:" line and,
// when `email` is given, a "To:" line equal to it after trimming and lowering. With an empty
// `email` any mail with a code matches; within one mail the last "Code:" line wins.
std::optional<std::string> latestResetCodeIn(const fs::path& folder, std::string_view email) {
    const std::vector<fs::path> files = mailsIn(folder);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        std::ifstream in(*it, std::ios::binary);
        std::string line;
        bool addressed = email.empty();
        std::optional<std::string> code;
        while (std::getline(in, line)) {
            // rfind(prefix, 0) can only match at position 0, so it works as a starts-with test.
            if (line.rfind("To:", 0) == 0 && lowered(trimmed(line.substr(3))) == lowered(email))
                addressed = true;
            if (line.rfind("Code:", 0) == 0)
                code = trimmed(line.substr(5));
        }
        if (addressed && code)
            return code;
    }
    return std::nullopt;
}

} // namespace quilm::test
