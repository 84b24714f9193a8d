#pragma once

// A store whose requests are answered from a script of exchanges. Each exchange may carry an
// action that runs while its request is in flight (on the event loop, with the pass suspended),
// which is how edits, extra sync() calls, erasure and the store's destruction are timed.

#include "FailingSnapshotStorage.h"
#include "ManualClock.h"
#include "RecordBuilders.h"
#include "RunTask.h"
#include "ScriptedTransport.h"

#include "API/APIClient.h"
#include "Model/JSON.h"
#include "Model/Wire.h"
#include "Store/QuilmStore.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quilm {

inline void PrintTo(const SyncState& state, std::ostream* out) {
    static constexpr const char* names[] = {"idle", "syncing", "offline", "unauthorized", "failed"};
    *out << names[static_cast<int>(state.kind())];
    if (state.kind() == SyncState::Kind::failed)
        *out << "(\"" << state.message() << "\")";
}

} // namespace quilm

namespace quilm::test {

using Step = ScriptedTransport::Step;
using Fault = ScriptedTransport::Fault;

// Records as the server sends them: at revision 1 unless told otherwise.
inline QuilmTask task(std::string id, std::string title = "", std::int64_t rev = 1) {
    return makeTask(std::move(id), std::move(title), rev);
}
inline Project project(std::string id, std::string title = "", std::int64_t rev = 1) {
    return makeProject(std::move(id), std::move(title), rev);
}
inline Area area(std::string id, std::string title = "", std::int64_t rev = 1) {
    return makeArea(std::move(id), std::move(title), rev);
}
inline Heading heading(std::string id, std::string projectId, std::string title = "",
                       std::int64_t rev = 1) {
    return makeHeading(std::move(id), std::move(projectId), std::move(title), rev);
}

// A queued PATCH of one record's title.
inline PendingWrite patch(std::string writeID, EntityKind kind, std::string recordID,
                          std::string title = "Edited") {
    PendingWrite write;
    write.id = std::move(writeID);
    write.method = "PATCH";
    write.path = paths::record(kind, recordID);
    write.body = JSONValue(JSONValue::Object{{"title", JSONValue(std::move(title))}});
    write.entity = EntityRef(kind, std::move(recordID));
    return write;
}

template <class T> std::string json(const T& value) {
    auto text = encodeJSON(value);
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string();
}

inline SyncResponse delta(std::int64_t rev) {
    SyncResponse reply;
    reply.rev = rev;
    return reply;
}

inline SyncResponse full(std::int64_t rev) {
    SyncResponse reply = delta(rev);
    reply.full = true;
    return reply;
}

inline Step ok(const std::string& body) {
    return ScriptedTransport::json(200, body);
}

template <class T> Step ok(const T& value) {
    return ok(json(value));
}

inline Step noContent() {
    return ScriptedTransport::reply(204);
}

inline Step httpError(int status, const std::string& code, const std::string& message) {
    return ScriptedTransport::json(status, R"({"error":{"code":")" + code + R"(","message":")" +
                                               message + R"("}})");
}

inline Step offline() {
    return ScriptedTransport::fault(Fault::transportError, "Could not connect to the server.");
}

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport->setHandler([this](const HTTPRequest& request) { return answer(request); });
    }

    QuilmStore& open(bool autoSync = false) {
        store =
            std::make_unique<QuilmStore>(APIClient(QUrl("http://quilm.test"), "secret", transport),
                                         storage, QTimeZone::utc(), autoSync, clock.clock());
        return *store;
    }

    // Opens a store on a saved snapshot.
    QuilmStore& open(Snapshot snapshot, bool autoSync = false) {
        storage = std::make_shared<FailingSnapshotStorage>(std::move(snapshot));
        return open(autoSync);
    }

    // The next request gets this answer.
    void expect(Step step) { exchanges_.push_back({std::move(step), {}}); }

    // The next request gets this answer, after `meanwhile` has run on the event loop while the
    // request was in flight.
    void expect(Step step, std::function<void()> meanwhile) {
        step.delay = std::chrono::milliseconds(20);
        exchanges_.push_back({std::move(step), std::move(meanwhile)});
    }

    // Runs one pass and waits for the saves it asked for.
    void runSync() {
        runTask(store->sync());
        if (store)
            store->flush();
    }

    // Runs the event loop until no pass has run for a few rounds, so that the syncs that edits
    // started have ended.
    void settle() {
        int quiet = 0;
        for (int round = 0; round < 2000 && quiet < 3; ++round) {
            QEventLoop loop;
            QTimer::singleShot(2, &loop, &QEventLoop::quit);
            loop.exec();
            quiet = (store && store->isSyncing()) ? 0 : quiet + 1;
        }
        if (store)
            store->flush();
    }

    std::size_t unanswered() const { return exchanges_.size(); }

    // The requests, as "METHOD /path?query".
    std::vector<std::string> sent() const {
        std::vector<std::string> lines;
        for (const HTTPRequest& request : transport->requests()) {
            std::string line =
                request.method.toStdString() + " " + request.url.path().toStdString();
            if (request.url.hasQuery())
                line += "?" + request.url.query().toStdString();
            lines.push_back(std::move(line));
        }
        return lines;
    }

    ManualClock clock;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<FailingSnapshotStorage> storage = std::make_shared<FailingSnapshotStorage>();
    std::unique_ptr<QuilmStore> store;

private:
    struct Exchange {
        Step step;
        std::function<void()> meanwhile;
    };

    Step answer(const HTTPRequest& request) {
        if (exchanges_.empty()) {
            ADD_FAILURE() << "unexpected request " << request.method.toStdString() << " "
                          << request.url.toString().toStdString();
            return offline();
        }
        Exchange exchange = std::move(exchanges_.front());
        exchanges_.pop_front();
        if (exchange.meanwhile)
            QTimer::singleShot(0, exchange.meanwhile);
        return std::move(exchange.step);
    }

    std::deque<Exchange> exchanges_;
};

} // namespace quilm::test
