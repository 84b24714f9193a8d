#include "Mailer.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

namespace quilm::server {

namespace {

// A header value never carries a line break, so no one can add headers through an address.
std::string headerValue(const std::string& text) {
    std::string clean;
    for (char c : text)
        clean.push_back(c == '\r' || c == '\n' ? ' ' : c);
    return clean;
}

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

Mailer::Mailer(std::optional<std::filesystem::path> folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

bool Mailer::send(const Mail& mail) {
    if (!folder_)
        return false;
    const TimePoint now = clock_();
    char number[16];
    std::snprintf(number, sizeof number, "%06u", ++counter_);
    const std::string name = compactStamp(now) + "-" + number + ".eml";
    const std::filesystem::path target = *folder_ / name;
    const std::filesystem::path temporary = *folder_ / ("." + name + ".part");

    std::error_code error;
    std::filesystem::create_directories(*folder_, error);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << "From: Quilm <no-reply@quilm.invalid>\r\n"
            << "To: " << headerValue(mail.to) << "\r\n"
            << "Subject: " << headerValue(mail.subject) << "\r\n"
            << "Date: " << rfc2822Date(now) << "\r\n"
            << "MIME-Version: 1.0\r\n"
            << "Content-Type: text/plain; charset=utf-8\r\n"
            << "\r\n"
            << mail.body;
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::permissions(
        temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace quilm::server
