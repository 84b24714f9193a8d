/*
 * Qt messages are routed through one static handler: while a capture lives, messages of its
 * category are stored, and all others go to the handler it replaced, which the destructor puts
 * back.
 */
#include "LogCapture.h"

#include <QString>

#include <cstring>

namespace quilm::test {

namespace {
LogCapture* active = nullptr;
}

LogCapture::LogCapture(std::string category) : category_(std::move(category)) {
    active = this;
    previous_ = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    active = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The category is compared by text, because std::string == const char* compares contents; a
    // message with a null category is never captured.
    if (active && context.category && active->category_ == context.category) {
        active->lines_.push_back({type, message.toStdString()});
        return;
    }
    if (active && active->previous_)
        active->previous_(type, context, message);
}

} // namespace quilm::test
