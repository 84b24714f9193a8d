#pragma once

// A clock that tests set and move by hand. Copies of clock() read the same time.

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace quilm::test {

class ManualClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89),
                                                     Qt::UTC))
        : now_(std::make_shared<QDateTime>(std::move(start))) {}

    QDateTime now() const { return *now_; }
    void set(QDateTime instant) { *now_ = std::move(instant); }
    void advanceMs(qint64 ms) { *now_ = now_->addMSecs(ms); }

    std::function<QDateTime()> clock() const {
        return [now = now_] { return *now; };
    }

private:
    std::shared_ptr<QDateTime> now_;
};

} // namespace quilm::test
