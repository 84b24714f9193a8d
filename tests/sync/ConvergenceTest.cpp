// Randomized convergence: several clients of one account make random edits of every kind, some
// while the server is down, and sync in random order. At the end, after every client has synced
// twice, every client equals the server's full pull, no write was lost or sent twice, and the
// last acknowledged value of every field that only explicit edits change is on the server.
//
// Seeds are fixed; QUILM_SYNC_SEEDS="7 8 9" runs others. A failure names its seed. From seed 5
// on, clients also drag several rows of a list at once and trash and restore projects more
// often; each drag must show at once the order it asked for.

#include "RecordingTransport.h"
#include "ServerProcess.h"
#include "SyncTestClient.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quilm {
namespace {

using test::Exchange;
using test::holdsRecordsOf;
using test::RecordingTransport;
using test::serverFullPull;
using test::serverURL;
using test::SyncTestClient;

bool isDataWrite(const Exchange& e) {
    return e.method != "GET" && e.path.starts_with("/v1/") && !e.path.starts_with("/v1/enter");
}

bool isRejection(int status) {
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
}

using RecordKey = std::pair<std::string, std::string>; // collection ("tasks"...) and id

// The collection ("tasks"...) and id of the record a write is about: from "/v1/<collection>"
// with the id in the body, or from "/v1/<collection>/<id>" with an optional "/restore".
std::optional<RecordKey> recordOf(const Exchange& e) {
    const std::string rest = e.path.substr(4);
    const std::size_t slash = rest.find('/');
    const std::string collection = rest.substr(0, slash);
    if (slash != std::string::npos) {
        const std::string id = rest.substr(slash + 1);
        return RecordKey{collection, id.substr(0, id.find('/'))};
    }
    if (const JSONValue* id = e.body ? e.body->find("id") : nullptr;
        id && id->kind() == JSONValue::Kind::string)
        return RecordKey{collection, id->asString()};
    return std::nullopt;
}

// A record as the server's JSON shows it, for comparing with write bodies.
template <class Record> JSONValue::Object asObject(const Record& record) {
    Decoded<JSONValue> value = decodeJSON<JSONValue>(encodeJSON(record).value());
    return value ? value->asObject() : JSONValue::Object{};
}

// Fields that only explicit edits change (no cascade touches them), per collection.
const std::map<std::string, std::set<std::string>>& trackedFields() {
    static const std::map<std::string, std::set<std::string>> fields{
        {"tasks", {"title", "notes", "tags", "checklist", "position", "deadline"}},
        {"projects", {"title", "notes", "deadline"}},
        {"areas", {"title"}},
        {"headings", {"title"}},
    };
    return fields;
}

class Convergence : public ::testing::TestWithParam<unsigned> {
protected:
    static constexpr std::size_t clientCount = 3;
    static constexpr int steps = 160;

    void SetUp() override {
        seed = GetParam();
        random.seed(seed);
        ASSERT_TRUE(server.start()) << server.error();
        const std::string email = "converge-" + makeID() + "@example.com";
        for (std::size_t i = 0; i < clientCount; ++i) {
            // One client keeps its snapshot in memory; the others in files, so that they can
            // be restarted mid-run.
            const auto storage =
                i == 0 ? SyncTestClient::Storage::memory : SyncTestClient::Storage::file;
            auto transport = std::make_shared<RecordingTransport>(log, i);
            clients.push_back(SyncTestClient::signIn(serverURL(server), email, "long enough pw",
                                                     true, storage, transport));
            ASSERT_TRUE(clients.back());
            transport->onSend = [this, i](const HTTPRequest&) {
                expectPendingRecordsKept(i);
                maybeEditInFlight(i);
            };
        }
        queued.assign(clientCount, 0);
        pendingViews.resize(clientCount);
    }

    // --- random choices, reproducible from the seed ----------------------------------------

    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }
    std::string text(const char* what) {
        return std::string(what) + " " + std::to_string(step) + "." + std::to_string(pick(1000));
    }

    // A record id of a table, chosen among the records that pass the filter. IDs are random,
    // so the choice goes by title order, which the seed fixes.
    template <class Map, class Filter>
    std::optional<std::string> pickID(const Map& table, Filter filter) {
        std::vector<std::pair<std::string, std::string>> candidates;
        for (const auto& [id, record] : table)
            if (filter(record))
                candidates.emplace_back(record.title, id);
        if (candidates.empty())
            return std::nullopt;
        std::ranges::sort(candidates);
        return candidates[pick(static_cast<int>(candidates.size()))].second;
    }
    template <class Map> std::optional<std::string> pickAny(const Map& table) {
        return pickID(table, [](const auto&) { return true; });
    }
    template <class Map> std::optional<std::string> pickLive(const Map& table) {
        return pickID(table, [](const auto& record) { return !record.deletedAt; });
    }

    WhenInput randomWhen() {
        switch (pick(6)) {
        case 0:
            return WhenInput::inbox();
        case 1:
            return WhenInput::today();
        case 2:
            return WhenInput::tomorrow();
        case 3:
            return WhenInput::anytime();
        case 4:
            return WhenInput::someday();
        default:
            return WhenInput::on(
                Day("2031-0" + std::to_string(1 + pick(9)) + "-1" + std::to_string(pick(10))));
        }
    }
    std::optional<Day> randomDeadline() {
        if (chance(0.4))
            return std::nullopt;
        return Day("2032-0" + std::to_string(1 + pick(9)) + "-0" + std::to_string(1 + pick(9)));
    }
    std::vector<std::string> randomTags() {
        std::vector<std::string> tags;
        for (const char* tag : {"home", " work ", "Home", "errand"})
            if (chance(0.3))
                tags.push_back(tag);
        return tags;
    }
    TaskStatus randomStatus() {
        return std::array{TaskStatus::open, TaskStatus::completed, TaskStatus::canceled}[pick(3)];
    }

    // --- the edits ------------------------------------------------------------------------

    void addTask(QuilmStore& store) {
        TaskDraft draft(text("task"));
        draft.notes = chance(0.5) ? text("notes") : "";
        if (chance(0.6))
            draft.when = randomWhen();
        draft.deadline = randomDeadline();
        switch (pick(4)) {
        case 0:
            draft.projectId = pickLive(store.projects());
            break;
        case 1:
            draft.areaId = pickLive(store.areas());
            break;
        case 2:
            draft.headingId = pickLive(store.headings());
            break;
        default:
            break;
        }
        draft.tags = randomTags();
        for (int i = pick(3); i > 0; --i)
            draft.checklist.push_back(text("step"));
        store.addTask(draft);
    }

    // Sets one of the fields that task and project changes share; false for any other choice.
    template <class Changes>
    bool setSharedField(Changes& changes, int choice, const QuilmStore& store, const char* noun) {
        switch (choice) {
        case 0:
            changes.title = text(noun);
            return true;
        case 1:
            changes.notes = text("notes");
            return true;
        case 2:
            changes.when = randomWhen();
            return true;
        case 3:
            changes.deadline = randomDeadline();
            return true;
        case 4:
            changes.areaId = pickLive(store.areas());
            return true;
        case 5:
            changes.status = randomStatus();
            return true;
        default:
            return false;
        }
    }

    void updateTask(QuilmStore& store) {
        const auto id = pickAny(store.tasks());
        if (!id)
            return;
        TaskChanges changes;
        for (int n = 1 + pick(3); n > 0; --n) {
            const int choice = pick(11);
            if (setSharedField(changes, choice, store, "renamed task"))
                continue;
            switch (choice) {
            case 6:
                changes.projectId = pickLive(store.projects());
                break;
            case 7:
                changes.headingId = pickLive(store.headings());
                break;
            case 8:
                changes.tags = randomTags();
                break;
            case 9: {
                std::vector<ChecklistItem> items = store.tasks().at(*id).checklist;
                for (ChecklistItem& item : items)
                    item.done = chance(0.5);
                if (chance(0.3))
                    items.push_back({makeID(), text("step"), false});
                changes.checklist = items;
                break;
            }
            default:
                changes.position = pick(100000) / 8.0;
                break;
            }
        }
        store.updateTask(*id, changes);
    }

    void moveTask(QuilmStore& store) {
        const auto id = pickAny(store.tasks());
        if (!id)
            return;
        std::optional<std::string> after = chance(0.7) ? pickAny(store.tasks()) : std::nullopt;
        std::optional<std::string> before = chance(0.7) ? pickAny(store.tasks()) : std::nullopt;
        store.moveTask(*id, after, before);
    }

    // A drag of one to three rows of a list, as a list view makes it; the list must show the
    // asked order right away.
    void moveRows(QuilmStore& store) {
        // Among the lists with rows to reorder: the fixed ones and the projects' own.
        std::vector<std::function<std::vector<QuilmTask>()>> lists;
        for (ListKind kind :
             {ListKind::inbox, ListKind::today, ListKind::anytime, ListKind::someday})
            lists.push_back([&store, kind] { return store.tasks(kind); });
        for (const Project& project : store.activeProjects())
            lists.push_back([&store, id = project.id] { return store.openTasksInProject(id); });
        std::erase_if(lists, [](const auto& list) { return list().size() < 2; });
        if (lists.empty())
            return;
        const auto list = lists[static_cast<std::size_t>(pick(static_cast<int>(lists.size())))];
        const std::vector<QuilmTask> shown = list();
        std::set<std::size_t> from;
        for (int n = 1 + pick(3); n > 0; --n)
            from.insert(static_cast<std::size_t>(pick(static_cast<int>(shown.size()))));
        const std::size_t to = static_cast<std::size_t>(pick(static_cast<int>(shown.size()) + 1));

        std::vector<std::string> moving;
        std::vector<std::string> asked;
        for (std::size_t i = 0; i < shown.size(); ++i)
            (from.contains(i) ? moving : asked).push_back(shown[i].id);
        const auto shift = std::ranges::count_if(from, [&](std::size_t i) { return i < to; });
        const std::size_t at = std::min(to - static_cast<std::size_t>(shift), asked.size());
        asked.insert(asked.begin() + static_cast<std::ptrdiff_t>(at), moving.begin(), moving.end());

        store.moveTasks(shown, from, to);
        multiRowDrags += from.size() > 1 ? 1 : 0;
        std::vector<std::string> now;
        for (const QuilmTask& task : list())
            now.push_back(task.id);
        EXPECT_EQ(now, asked) << "a drag at step " << step;
    }

    void updateProject(QuilmStore& store) {
        const auto id = pickAny(store.projects());
        if (!id)
            return;
        ProjectChanges changes;
        for (int n = 1 + pick(2); n > 0; --n)
            setSharedField(changes, pick(6), store, "renamed project");
        store.updateProject(*id, changes);
    }

    void randomEdit(QuilmStore& store) {
        const auto trashed = [](const auto& record) { return record.deletedAt.has_value(); };
        // Weights: the common edits often, the sweeping ones now and then; the later seeds drag
        // rows and trash and restore projects more.
        static constexpr int usual[] = {14, 14, 5, 5, 4, 2, 5, 4, 5, 2, 2, 3, 2, 1, 3, 2, 1, 0};
        static constexpr int reordering[] = {12, 8, 3, 3, 3, 1, 3, 4, 3,
                                             5,  5, 2, 1, 1, 2, 1, 1, 12};
        const int* weights = seed >= 5 ? reordering : usual;
        std::discrete_distribution<int> kind(weights, weights + std::size(usual));
        switch (kind(random)) {
        case 0:
            return addTask(store);
        case 1:
            return updateTask(store);
        case 2:
            if (auto id = pickAny(store.tasks()))
                store.setStatus(randomStatus(), *id);
            return;
        case 3:
            if (auto id = pickLive(store.tasks()))
                store.trashTask(*id);
            return;
        case 4:
            if (auto id = pickID(store.tasks(), trashed))
                store.restoreTask(*id);
            return;
        case 5:
            return store.emptyTrash();
        case 6:
            return moveTask(store);
        case 7:
            store.addProject(text("project"), chance(0.5) ? pickLive(store.areas()) : std::nullopt);
            return;
        case 8:
            return updateProject(store);
        case 9:
            if (auto id = pickLive(store.projects()))
                store.trashProject(*id);
            return;
        case 10:
            if (auto id = pickID(store.projects(), trashed)) {
                store.restoreProject(*id);
                ++projectRestores;
            }
            return;
        case 11:
            store.addArea(text("area"));
            return;
        case 12:
            if (auto id = pickAny(store.areas()))
                store.renameArea(*id, text("renamed area"));
            return;
        case 13:
            if (auto id = pickLive(store.areas()))
                store.trashArea(*id);
            return;
        case 14:
            if (auto project = pickLive(store.projects()))
                store.addHeading(text("heading"), *project);
            return;
        case 15:
            if (auto id = pickAny(store.headings()))
                store.renameHeading(*id, text("renamed heading"));
            return;
        case 17:
            return moveRows(store);
        default:
            if (auto id = pickLive(store.headings()))
                store.trashHeading(*id);
            return;
        }
    }

    // One edit on a client, with the bookkeeping of what it queued and how its records with
    // unsent writes look afterwards.
    void edit(std::size_t c) {
        QuilmStore& store = clients[c]->store();
        const std::size_t before = store.outbox().size();
        randomEdit(store);
        queued[c] += store.outbox().size() - before;
        notePendingRecords(c);
    }

    static std::optional<std::string> recordJSON(const QuilmStore& store, const EntityRef& ref) {
        auto find = [&](const auto& table) -> std::optional<std::string> {
            auto found = table.find(ref.id);
            if (found == table.end())
                return std::nullopt;
            return encodeJSON(found->second).value();
        };
        switch (ref.kind) {
        case EntityKind::task:
            return find(store.tasks());
        case EntityKind::project:
            return find(store.projects());
        case EntityKind::area:
            return find(store.areas());
        case EntityKind::heading:
            return find(store.headings());
        case EntityKind::trash:
            break;
        }
        return std::nullopt;
    }

    static RecordKey refKey(const EntityRef& ref) {
        return {std::string(toString(ref.kind)), ref.id};
    }

    void notePendingRecords(std::size_t c) {
        const QuilmStore& store = clients[c]->store();
        pendingViews[c].clear();
        for (const PendingWrite& write : store.outbox())
            if (write.entity.kind != EntityKind::trash)
                pendingViews[c][refKey(write.entity)] = recordJSON(store, write.entity);
    }

    // A record with an unsent write keeps the client's own version: neither a pull nor the
    // server's copy of an earlier write may replace it until its last write is through.
    void expectPendingRecordsKept(std::size_t c) {
        const QuilmStore& store = clients[c]->store();
        for (const PendingWrite& write : store.outbox()) {
            auto noted = pendingViews[c].find(refKey(write.entity));
            if (noted == pendingViews[c].end())
                continue;
            EXPECT_EQ(recordJSON(store, write.entity), noted->second)
                << "client " << c << " lost its unsent edit of " << toString(write.entity.kind)
                << " " << write.entity.id << " at step " << step;
        }
    }

    // Now and then an edit lands while one of the client's requests is in flight, as a user's
    // edit does during a slow sync; with auto-sync it would also ask the pass for another cycle.
    void maybeEditInFlight(std::size_t c) {
        if (!editInFlight || !chance(0.25))
            return;
        QTimer::singleShot(0, [this, c] {
            QuilmStore& store = clients[c]->store();
            expectPendingRecordsKept(c);
            edit(c);
            ++inFlightEdits;
            if (store.isSyncing()) {
                QCoro::Task<void> again = store.sync(); // only marks that another cycle is due
            }
        });
    }

    // Lets the edits scheduled by the last requests happen now, before the next random choice.
    static void settle() { QCoreApplication::processEvents(); }

    // --- the run --------------------------------------------------------------------------

    void run() {
        bool up = true;
        for (step = 0; step < steps; ++step) {
            const std::size_t c = static_cast<std::size_t>(pick(clientCount));
            SyncTestClient& client = *clients[c];
            const int roll = pick(100);
            if (roll < 70) {
                edit(c);
            } else if (roll < 92) {
                const SyncState state = client.sync();
                expectPendingRecordsKept(c);
                settle();
                const SyncState expected = up ? SyncState::idle() : SyncState::offline();
                ASSERT_EQ(state, expected) << "client " << c << " at step " << step;
            } else if (roll < 97) {
                if (up) {
                    if (chance(0.5))
                        server.kill();
                    else
                        server.stop();
                } else {
                    ASSERT_TRUE(test::restartOnSamePort(server));
                }
                up = !up;
            } else if (c != 0) {
                client.reopen(); // an app restart; the memory-backed client 0 cannot
                expectPendingRecordsKept(c);
            }
        }
        if (!up) {
            ASSERT_TRUE(test::restartOnSamePort(server));
        }
        editInFlight = false;
        settle();
        for (int round = 0; round < 2; ++round)
            for (std::size_t c = 0; c < clientCount; ++c)
                ASSERT_EQ(clients[c]->sync(), SyncState::idle())
                    << "client " << c << " in the final round " << round;
    }

    // Every queued write reached the server exactly once, as acknowledged or refused.
    void expectEveryWriteAnsweredOnce() {
        std::vector<std::size_t> answered(clientCount, 0);
        for (const Exchange& e : *log)
            if (isDataWrite(e) && ((e.status >= 200 && e.status <= 299) || isRejection(e.status)))
                ++answered[e.client];
        for (std::size_t c = 0; c < clientCount; ++c) {
            EXPECT_TRUE(clients[c]->store().outbox().empty()) << "client " << c;
            EXPECT_EQ(answered[c], queued[c]) << "writes of client " << c;
        }
    }

    // The last acknowledged value of each tracked field is on the server, every record the
    // server holds was created by an acknowledged write, and a created record is gone only if
    // it could have been purged.
    void expectNoAcknowledgedEditLost(const SyncResponse& full) {
        std::map<RecordKey, JSONValue::Object> expected;
        std::set<RecordKey> created;
        std::set<RecordKey> trashedOnce;
        bool anyProjectTrashed = false;
        bool trashEmptied = false;
        std::vector<const Exchange*> refused;
        for (const Exchange& e : *log) {
            if (isDataWrite(e) && isRejection(e.status))
                refused.push_back(&e);
            if (!isDataWrite(e) || e.status < 200 || e.status > 299)
                continue;
            if (e.path == "/v1/trash/empty") {
                trashEmptied = true;
                continue;
            }
            const std::optional<RecordKey> key = recordOf(e);
            if (!key)
                continue;
            if (e.method == "POST" && e.path == "/v1/" + key->first)
                created.insert(*key);
            if (e.method == "DELETE") {
                trashedOnce.insert(*key);
                anyProjectTrashed = anyProjectTrashed || key->first == "projects";
            }
            if (e.body && e.body->kind() == JSONValue::Kind::object)
                for (const auto& [name, value] : e.body->asObject())
                    if (trackedFields().at(key->first).contains(name))
                        expected[*key][name] = value;
        }

        std::set<RecordKey> onServer;
        auto check = [&](const std::string& collection, const auto& records) {
            for (const auto& record : records) {
                const RecordKey key{collection, record.id};
                onServer.insert(key);
                EXPECT_TRUE(created.contains(key))
                    << collection << " " << record.id << " was never created";
                const JSONValue::Object fields = asObject(record);
                for (const auto& [name, value] : expected[key]) {
                    auto found = fields.find(name);
                    const JSONValue held = found == fields.end() ? JSONValue() : found->second;
                    EXPECT_EQ(held, value)
                        << collection << " " << record.id << " lost its \"" << name << "\" edit";
                }
            }
        };
        check("tasks", full.tasks);
        check("projects", full.projects);
        check("areas", full.areas);
        check("headings", full.headings);
        for (const RecordKey& key : created) {
            if (onServer.contains(key))
                continue;
            const auto& [collection, id] = key;
            const bool purgeable = collection == "tasks" || collection == "projects";
            const bool couldBeTrashed =
                trashedOnce.contains(key) || (collection == "tasks" && anyProjectTrashed);
            if (purgeable)
                EXPECT_TRUE(trashEmptied && couldBeTrashed)
                    << collection << " " << id << " vanished without being purged";
            else
                EXPECT_TRUE(couldBeTrashed)
                    << collection << " " << id << " vanished without being trashed";
        }
        // The server refuses only writes about records it no longer has (purged meanwhile).
        for (const Exchange* e : refused) {
            const std::optional<RecordKey> key = recordOf(*e);
            EXPECT_EQ(e->status, 404) << e->method << " " << e->path;
            EXPECT_TRUE(key && !onServer.contains(*key))
                << e->method << " " << e->path << " was refused, but the record is on the server";
        }
    }

    std::string summary() const {
        std::map<int, int> statuses;
        std::ostringstream refused;
        for (const Exchange& e : *log) {
            if (!isDataWrite(e))
                continue;
            ++statuses[e.status];
            if (isRejection(e.status))
                refused << "\n  refused " << e.status << ": " << e.method << " " << e.path;
        }
        std::ostringstream out;
        out << "seed " << seed << ": " << inFlightEdits << " edits during requests, "
            << multiRowDrags << " drags of several rows, " << projectRestores
            << " project restores; writes by status";
        for (const auto& [status, count] : statuses)
            out << " " << status << "x" << count;
        return out.str() + refused.str();
    }

    unsigned seed = 0;
    std::mt19937 random;
    int step = 0;
    bool editInFlight = true;
    int inFlightEdits = 0;
    int multiRowDrags = 0;
    int projectRestores = 0;
    test::ServerProcess server;
    // Clients take turns, one request at a time, so the log is the order in which the server
    // applied the writes.
    std::shared_ptr<test::ExchangeLog> log = std::make_shared<test::ExchangeLog>();
    std::vector<std::unique_ptr<SyncTestClient>> clients;
    std::vector<std::size_t> queued;
    std::vector<std::map<RecordKey, std::optional<std::string>>> pendingViews;
};

TEST_P(Convergence, RandomEditsAndSyncsEndEqualOnEveryClientAndTheServer) {
    SCOPED_TRACE("seed " + std::to_string(seed) +
                 " (rerun with QUILM_SYNC_SEEDS=" + std::to_string(seed) + ")");
    ASSERT_NO_FATAL_FAILURE(run());
    const SyncResponse full = serverFullPull(clients.front()->api());
    for (std::size_t c = 0; c < clientCount; ++c)
        EXPECT_TRUE(holdsRecordsOf(clients[c]->store(), full)) << "client " << c;
    // Equal records show in equal order everywhere, ties included.
    for (ListKind list : {ListKind::inbox, ListKind::today, ListKind::anytime, ListKind::someday,
                          ListKind::upcoming, ListKind::logbook, ListKind::trash}) {
        auto order = [list](const QuilmStore& store) {
            std::vector<std::string> ids;
            for (const QuilmTask& task : store.tasks(list))
                ids.push_back(task.id);
            return ids;
        };
        for (std::size_t c = 1; c < clientCount; ++c)
            EXPECT_EQ(order(clients[c]->store()), order(clients[0]->store()))
                << "client " << c << ", list " << toString(list);
    }
    expectEveryWriteAnsweredOnce();
    expectNoAcknowledgedEditLost(full);
    std::printf("%s\n", summary().c_str());
}

std::vector<unsigned> seeds() {
    std::vector<unsigned> chosen;
    if (const char* text = std::getenv("QUILM_SYNC_SEEDS")) {
        std::istringstream in(text);
        for (unsigned seed; in >> seed;)
            chosen.push_back(seed);
    }
    if (chosen.empty())
        chosen = {1, 2, 3, 4, 5};
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Convergence, ::testing::ValuesIn(seeds()));

} // namespace
} // namespace quilm
