/*
 * Builds a Config from environment variables overlaid by command-line options. Both sources are
 * first collected into one map keyed by option name, with command-line values overwriting
 * environment ones. Once the command line has been scanned, the texts are checked and converted
 * field by field, so an error reports the first bad setting in a fixed order: listen, data, the
 * TLS pair, then the numbers. Numeric options go through readNumber, which leaves a field's
 * default when its option is absent. --help returns at once with showHelp set and nothing else
 * read.
 */
#include "Config.h"

#include <sodium.h>

#include <charconv>
#include <cstdlib>
#include <map>

namespace quilm::server {

namespace {

// Accepts only text that from_chars consumes entirely: "80" parses, while "80x", " 80", "" and
// values outside Number's range give nullopt. For unsigned types a leading minus sign is rejected
// too.
template <class Number> std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Sets `target` from the option when it is given; the error names the option and its range.
template <class Number>
std::optional<std::string> readNumber(const std::map<std::string, std::string, std::less<>>& values,
                                      std::string_view option, Number& target, Number min,
                                      Number max, std::string_view what) {
    // A missing option is not an error, and the caller's default stays. Bad or out-of-range text
    // gives, for example, "--keep-alive wants a number of seconds from 0 to 3600".
    auto it = values.find(option);
    if (it == values.end())
        return std::nullopt;
    const std::optional<Number> number = parseNumber<Number>(it->second);
    if (!number || *number < min || *number > max)
        return std::string(option) + " wants " + std::string(what) + " from " +
               std::to_string(min) + " to " + std::to_string(max);
    target = *number;
    return std::nullopt;
}

// "HOST:PORT", with an IPv6 host in brackets: "[::1]:8080".
std::expected<void, std::string> applyListen(Config& config, std::string_view spec) {
    // The last colon splits host from port, so the colons of an IPv6 host stay with the host:
    // "[::1]:8080" gives host "[::1]" and port "8080". A leading colon, as in ":8080", means no
    // host and is refused.
    const std::size_t colon = spec.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::unexpected("--listen wants HOST:PORT, for example 127.0.0.1:8080");
    std::string_view host = spec.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const auto port = parseNumber<int>(spec.substr(colon + 1));
    // An empty port text fails parsing, so "host:" is refused here, as is "[]:80", whose host is
    // empty once the brackets are stripped.
    if (host.empty() || !port || *port < 0 || *port > 65535)
        return std::unexpected("--listen wants HOST:PORT with a port from 0 to 65535");
    config.host = std::string(host);
    config.port = *port;
    return {};
}

} // namespace

// Each call reads the process environment afresh. A variable set to the empty string counts as
// unset, so it never reaches the option map.
Environment processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr || *value == '\0')
            return std::nullopt;
        return std::string(value);
    };
}

std::expected<Config, std::string> parseConfig(const std::vector<std::string>& args,
                                               const Environment& env) {
    // Option name -> environment variable; values from the command line replace these.
    static const std::map<std::string, std::string, std::less<>> envNames = {
        {"--listen", "QUILM_LISTEN"},
        {"--data", "QUILM_DATA"},
        {"--mail-dir", "QUILM_MAIL_DIR"},
        {"--tls-cert", "QUILM_TLS_CERT"},
        {"--tls-key", "QUILM_TLS_KEY"},
        {"--pwhash-ops", "QUILM_PWHASH_OPSLIMIT"},
        {"--pwhash-mem", "QUILM_PWHASH_MEMLIMIT"},
        {"--keep-alive", "QUILM_KEEP_ALIVE"},
        {"--max-connections", "QUILM_MAX_CONNECTIONS"},
        {"--max-connections-per-address", "QUILM_MAX_CONNECTIONS_PER_ADDRESS"},
        {"--request-timeout", "QUILM_REQUEST_TIMEOUT"},
        {"--max-account-bytes", "QUILM_MAX_ACCOUNT_BYTES"},
    };
    // Environment values seed the map first so that any option given on the command line below
    // overwrites its entry.
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [option, variable] : envNames) {
        if (auto value = env(variable))
            values[option] = *value;
    }

    Config config;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Help wins over options already seen and over invalid ones after it, and it skips the
        // check that --data is set.
        if (arg == "--help" || arg == "-h") {
            config.showHelp = true;
            return config;
        }
        std::string name(arg);
        std::optional<std::string> value;
        // Both "--data=/srv" and "--data /srv" are accepted. With "=", everything after the first
        // "=" is the value, so "--data=a=b" gives "a=b" and "--data=" gives an empty value.
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = std::string(arg.substr(0, eq));
            value = std::string(arg.substr(eq + 1));
        }
        // Only names in envNames are options; since "-h" and "--help" are handled above, any other
        // flag is unknown.
        if (!envNames.contains(name))
            return std::unexpected("unknown option " + name + " (see --help)");
        if (!value) {
            if (i + 1 >= args.size())
                return std::unexpected(name + " needs a value");
            // The next argument is taken as the value whatever it looks like, so "--data --listen"
            // sets the data folder to "--listen".
            value = args[++i];
        }
        values[name] = *value;
    }

    if (auto it = values.find("--listen"); it != values.end()) {
        if (auto applied = applyListen(config, it->second); !applied)
            return std::unexpected(applied.error());
    }
    // An empty --data, such as "--data=", counts as missing.
    if (auto it = values.find("--data"); it != values.end() && !it->second.empty())
        config.dataDir = it->second;
    else
        return std::unexpected(
            "--data DIR (or QUILM_DATA) is required: the folder for the database");
    if (auto it = values.find("--mail-dir"); it != values.end() && !it->second.empty())
        config.mailDir = it->second;
    if (auto it = values.find("--tls-cert"); it != values.end())
        config.tlsCert = it->second;
    if (auto it = values.find("--tls-key"); it != values.end())
        config.tlsKey = it->second;
    // Giving only one of the two is refused; giving neither or both passes.
    if (config.tlsCert.has_value() != config.tlsKey.has_value())
        return std::unexpected("--tls-cert and --tls-key go together");

    // The Argon2id costs get their defaults here rather than in Config. Each override must lie
    // within libsodium's own minimum and maximum for that parameter.
    config.pwhashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    config.pwhashMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (auto error = readNumber(values, "--pwhash-ops", config.pwhashOps,
                                std::uint64_t{crypto_pwhash_OPSLIMIT_MIN},
                                std::uint64_t{crypto_pwhash_OPSLIMIT_MAX}, "a number of passes"))
        return std::unexpected(*error);
    if (auto error = readNumber(values, "--pwhash-mem", config.pwhashMem,
                                std::size_t{crypto_pwhash_MEMLIMIT_MIN},
                                std::size_t{crypto_pwhash_MEMLIMIT_MAX}, "a number of bytes"))
        return std::unexpected(*error);
    if (auto error = readNumber(values, "--keep-alive", config.keepAliveSeconds, 0, 3600,
                                "a number of seconds"))
        return std::unexpected(*error);
    if (auto error = readNumber(values, "--max-connections", config.maxConnections, 1, 100000,
                                "a number of connections"))
        return std::unexpected(*error);
    if (auto error =
            readNumber(values, "--max-connections-per-address", config.maxConnectionsPerAddress, 1,
                       100000, "a number of connections"))
        return std::unexpected(*error);
    if (auto error = readNumber(values, "--request-timeout", config.requestSeconds, 1, 3600,
                                "a number of seconds"))
        return std::unexpected(*error);
    // The account limit may range from 1 KiB to 2^50 bytes; its default of 2^30 bytes comes from
    // Config.
    if (auto error = readNumber(values, "--max-account-bytes", config.maxAccountBytes,
                                std::uint64_t{1024}, std::uint64_t{1} << 50, "a number of bytes"))
        return std::unexpected(*error);
    return config;
}

// The defaults named here are written out by hand, not taken from Config's initialisers, so the
// two must be changed together.
std::string usageText() {
    return "usage: quilm-server --listen HOST:PORT --data DIR [--mail-dir DIR]\n"
           "                    [--tls-cert FILE --tls-key FILE]\n"
           "                    [--pwhash-ops N --pwhash-mem BYTES] [--keep-alive SECONDS]\n"
           "                    [--max-connections N] [--max-connections-per-address N]\n"
           "                    [--request-timeout SECONDS] [--max-account-bytes BYTES]\n"
           "\n"
           "  --listen    address to listen on (QUILM_LISTEN; default 127.0.0.1:8080; port 0\n"
           "              picks a free port)\n"
           "  --data      folder of the database (QUILM_DATA; required)\n"
           "  --mail-dir  folder that receives every outgoing e-mail as an .eml file\n"
           "              (QUILM_MAIL_DIR); without it no e-mail is sent\n"
           "  --tls-cert, --tls-key  serve HTTPS with this certificate and key\n"
           "              (QUILM_TLS_CERT, QUILM_TLS_KEY)\n"
           "  --pwhash-ops, --pwhash-mem  Argon2id cost of password hashes\n"
           "              (QUILM_PWHASH_OPSLIMIT, QUILM_PWHASH_MEMLIMIT; default: libsodium's\n"
           "              interactive limits)\n"
           "  --keep-alive  seconds an idle connection stays open (QUILM_KEEP_ALIVE; default 5)\n"
           "  --max-connections  connections served at once, each on its own thread; more\n"
           "              wait for a free one (QUILM_MAX_CONNECTIONS; default 1024)\n"
           "  --max-connections-per-address  connections one client address may hold open;\n"
           "              more are closed at once (QUILM_MAX_CONNECTIONS_PER_ADDRESS; default 64)\n"
           "  --request-timeout  seconds a request head, and then its body, may take to\n"
           "              arrive in all (QUILM_REQUEST_TIMEOUT; default 10)\n"
           "  --max-account-bytes  the most one account's tasks, projects, areas and headings\n"
           "              may take; a write past it is answered 507 and stays queued in the app\n"
           "              (QUILM_MAX_ACCOUNT_BYTES; default 1073741824, 1 GiB)\n";
}

} // namespace quilm::server
