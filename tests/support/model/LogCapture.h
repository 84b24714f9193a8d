#pragma once

// Captures the log lines of one logging category while it lives, so tests can check what was
// logged and at which level. Only one capture may be active at a time.

#include <QtGlobal>

#include <string>
#include <vector>

namespace quilm::test {

class LogCapture {
public:
    struct Line {
        QtMsgType type;
        std::string message;
        bool operator==(const Line&) const = default;
    };

    explicit LogCapture(std::string category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::string category_;
    std::vector<Line> lines_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace quilm::test
