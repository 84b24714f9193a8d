#pragma once

// While it lives, animations advance by one frame (16 ms) per tick of the event loop, however
// long the machine took between ticks. A test can then see an animation half-way even under
// load, where the wall clock could carry it to its end between two looks.

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QTimerEvent>

namespace quilm::test {

class SteppedAnimations : public QAnimationDriver {
public:
    static constexpr qint64 frame = 16;

    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }

    qint64 elapsed() const override { return elapsed_; }
    // Frames advanced so far.
    qint64 frames() const { return elapsed_ / frame; }

protected:
    void start() override {
        QAnimationDriver::start();
        ticks_.start(int(frame), this);
    }
    void stop() override {
        ticks_.stop();
        QAnimationDriver::stop();
    }
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != ticks_.timerId())
            return QAnimationDriver::timerEvent(event);
        elapsed_ += frame;
        advance();
    }

private:
    QBasicTimer ticks_;
    qint64 elapsed_ = 0;
};

} // namespace quilm::test
