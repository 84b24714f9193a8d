/*
 * Sends mail by writing each message as a file into the configured folder. send() builds the
 * headers from the message and writes them to a hidden temporary file that only the owner can
 * read. It then renames the file into place, so only a finished file carries the .eml name.
 * Without a folder, send() returns false and touches nothing. A failure is logged through the sink
 * and the temporary file is removed.
 */
#include "Mailer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quilm::server {

namespace {

// A header value never carries a line break, so no one can add headers through an address.
std::string headerValue(const std::string& text) {
    // Turns CR and LF into spaces, so an address such as "a\r\nBcc: x" stays inside its one
    // header.
    std::string clean;
    for (char c : text)
        clean.push_back(c == '\r' || c == '\n' ? ' ' : c);
    return clean;
}

// Uses fixed English names rather than the locale's and formats the time in UTC with a +0000 zone.
// tm_wday and tm_mon index the two tables directly.
std::string rfc2822Date(TimePoint when) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday],
                  tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return text;
}

} // namespace

Mailer::Mailer(std::optional<std::filesystem::path> folder, Clock clock, LogSink log)
    : folder_(std::move(folder)), clock_(std::move(clock)), log_(std::move(log)) {}

bool Mailer::send(const Mail& mail) {
    if (!folder_)
        return false;
    const TimePoint now = clock_();
    char number[16];
    // The atomic counter keeps file names apart when two messages get the same timestamp; %06u
    // pads it, so 7 becomes 000007.
    std::snprintf(number, sizeof number, "%06u", ++counter_);
    const std::string name = compactStamp(now) + "-" + number + ".eml";
    const std::filesystem::path target = *folder_ / name;
    // The leading dot and the .part suffix keep the unfinished file from matching the .eml name
    // until it is renamed.
    const std::filesystem::path temporary = *folder_ / ("." + name + ".part");

    const std::string text = "From: Quilm <no-reply@quilm.invalid>\r\n"
                             "To: " +
                             headerValue(mail.to) +
                             "\r\n"
                             "Subject: " +
                             headerValue(mail.subject) +
                             "\r\n"
                             "Date: " +
                             rfc2822Date(now) +
                             "\r\n"
                             "MIME-Version: 1.0\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n"
                             "\r\n" +
                             mail.body;
    std::error_code error;
    // An error here is not checked; a folder that cannot be made shows up as the open failure
    // below.
    std::filesystem::create_directories(*folder_, error);
    // Takes the errno value captured at the failing step, because the removal and the logging may
    // change errno. Only the temporary path is logged, never the address or the text.
    const auto failed = [&](const char* step, int number) {
        if (log_)
            log_("quilm-server: could not send an e-mail: " + std::string(step) + " " +
                 loggable(temporary.string(), 1000) + ": " + std::strerror(number));
        std::filesystem::remove(temporary, error);
        return false;
    };
    // 0600 from the start: the message holds a reset code.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed("cannot create", errno);
    std::size_t written = 0;
    // Loops because write may take fewer bytes than asked. EINTR is retried, and a write of zero
    // bytes is reported as ENOSPC.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int number = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return failed("cannot write", number);
        }
        written += static_cast<std::size_t>(n);
    }
    // close can report a write error that was held back, so it is checked before the file is
    // renamed into place.
    if (::close(fd) != 0)
        return failed("cannot write", errno);
    // rename within one folder puts the finished file under its final name in one step.
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return failed("cannot rename", errno);
    return true;
}

} // namespace quilm::server
