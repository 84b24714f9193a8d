#pragma once

// Runs the Qt event loop until a coroutine finishes. Unlike QCoro::waitFor it neither hangs when
// the coroutine throws (the exception is rethrown here) nor waits for ever: past `limit` it throws
// TaskTimeout, which GoogleTest reports as a failure of the running test.
//
//   APIResult<Account> account = quilm::test::runTask(client.me());

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace quilm::test {

struct TaskTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {

template <class T> struct RunState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

// Owns the shared state, so a task that outlives runTask() (after a time-out) writes into memory
// that is still there.
template <class T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value.emplace();
        } else {
            state->value.emplace(co_await task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto state = std::make_shared<detail::RunState<T>>();
    detail::drive(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw TaskTimeout("the task did not finish within " + std::to_string(limit.count()) +
                          " ms");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace quilm::test
