// Saving and loading a whole snapshot, against the floors of the same bytes written by a plain
// write + fsync + rename and parsed by a bare simdjson DOM parse.
//
//   build/bench/model/model_bench --benchmark_filter=/10000
//
// Files go to QUILM_BENCH_DIR (default: a fresh folder under /tmp).

#include "Model/SnapshotStorage.h"
#include "Model/Wire.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

using namespace quilm;

namespace {

// Picks one of the given words by the generator's next number modulo the word count, so with the
// same seed the same sequence of words comes out on every run.
std::string pick(std::mt19937_64& random, std::initializer_list<const char*> words) {
    return *(words.begin() + random() % words.size());
}

// Joins `words` picked words with single spaces, with no space before the first; zero or fewer
// words give an empty string. Some candidates hold non-ASCII letters, so the text also carries
// multi-byte UTF-8 through the encoder and the parser.
std::string sentence(std::mt19937_64& random, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text +=
            pick(random, {"call",   "the",  "plumber", "about",   "kitchen", "sink",  "draft",
                          "report", "for",  "Q3",      "review",  "ticket",  "renew", "passport",
                          "before", "trip", "book",    "tickets", "Zürich",  "café"});
    }
    return text;
}

// The formatted stamp is 24 characters plus the terminator, well inside the 40-byte buffer; the
// day stays between 1 and 28, so every month gets a valid day.
std::string stamp(std::mt19937_64& random) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  static_cast<int>(1 + random() % 12), static_cast<int>(1 + random() % 28),
                  static_cast<int>(random() % 24), static_cast<int>(random() % 60),
                  static_cast<int>(random() % 60), static_cast<int>(random() % 1000));
    return text;
}

// Tasks of realistic size: about 400 bytes of JSON each, most with tags, some with a checklist
// and notes, some scheduled, finished or trashed.
Snapshot makeSnapshot(int taskCount) {
    // The fixed seed makes the titles, flags, counts and stamps repeat from run to run;
    // scheduledFor is still offset from the current UTC day, so those days move with the clock.
    std::mt19937_64 random(42);
    Snapshot snapshot;
    snapshot.rev = 123456;
    for (int i = 0; i < taskCount; ++i) {
        QuilmTask task;
        task.id = makeID();
        task.title = sentence(random, 4 + static_cast<int>(random() % 5));
        task.notes = random() % 2 == 0 ? sentence(random, 8 + static_cast<int>(random() % 10))
                                       : std::string();
        // On average one task in four is completed; the rest stay open.
        task.status = random() % 4 == 0 ? TaskStatus::completed : TaskStatus::open;
        // Spreads the tasks over the Bucket values 0, 1 and 2.
        task.when = static_cast<Bucket>(random() % 3);
        if (random() % 3 == 0) {
            // random() % 60 gives 0 to 59, so the offset runs from 30 days before today to 29 days
            // after.
            task.scheduledFor = Day::from(QDateTime::currentDateTimeUtc(), QTimeZone::utc())
                                    .adding(static_cast<int>(random() % 60) - 30);
        }
        if (random() % 5 == 0) {
            task.deadline = Day("2026-04-01");
        }
        if (random() % 2 == 0) {
            // Project ids p0 to p39 match the 40 projects built below, and area ids a0 to a7 match
            // the 8 areas.
            task.projectId = "p" + std::to_string(random() % 40);
        }
        if (random() % 3 == 0) {
            task.areaId = "a" + std::to_string(random() % 8);
        }
        // Zero to three tags each; pick may draw the same word twice, so a task can carry a
        // repeated tag.
        for (int t = static_cast<int>(random() % 4); t > 0; --t) {
            task.tags.push_back(pick(random, {"home", "work", "errand", "phone", "waiting"}));
        }
        // One task in three draws a checklist of zero to three items; the rest get none. Each item
        // has its own id, a two-word title and a random done flag.
        for (int c = random() % 3 == 0 ? static_cast<int>(random() % 4) : 0; c > 0; --c) {
            task.checklist.push_back({makeID(), sentence(random, 2), random() % 2 == 0});
        }
        // Creation times in milliseconds, some moved between two neighbours.
        task.position = 1.7e12 + static_cast<double>(random() % 100000000);
        // A quarter of the tasks get .5 or .25 added, so the positions include non-integer numbers
        // as well as whole ones.
        if (random() % 4 == 0) {
            task.position += random() % 2 == 0 ? 0.5 : 0.25;
        }
        // Only completed tasks get a completion stamp, since status is either completed or open
        // here.
        if (task.status != TaskStatus::open) {
            task.completedAt = stamp(random);
        }
        task.createdAt = stamp(random);
        task.updatedAt = stamp(random);
        // About one task in twenty is trashed.
        if (random() % 20 == 0) {
            task.deletedAt = stamp(random);
        }
        task.rev = static_cast<std::int64_t>(random() % 200000);
        snapshot.tasks.push_back(std::move(task));
    }
    // Forty projects, so every projectId drawn above refers to one that exists.
    for (int i = 0; i < 40; ++i) {
        Project project;
        project.id = "p" + std::to_string(i);
        project.title = sentence(random, 3);
        project.tags = {"work"};
        project.position = i;
        project.createdAt = project.updatedAt = stamp(random);
        snapshot.projects.push_back(project);
    }
    // Built by aggregate initialization, so the order of these values follows the order of Area's
    // members.
    for (int i = 0; i < 8; ++i) {
        snapshot.areas.push_back({"a" + std::to_string(i), "Area", double(i), stamp(random),
                                  stamp(random), std::nullopt, 1});
    }
    // All five outbox entries point at the first task, so taskCount must be at least 1; every
    // registered argument is 100 or more.
    for (int i = 0; i < 5; ++i) {
        snapshot.outbox.push_back({makeID(), "PATCH",
                                   paths::record(EntityKind::task, snapshot.tasks[0].id),
                                   JSONValue(JSONValue::Object{{"title", "x"}, {"notes", nullptr}}),
                                   EntityRef(EntityKind::task, snapshot.tasks[0].id)});
    }
    return snapshot;
}

// Builds each size once and keeps it in a function-local map, so every benchmark with the same
// task count shares one snapshot. The returned reference stays valid because inserting into a
// std::map never moves existing nodes.
const Snapshot& snapshotOf(int taskCount) {
    static std::map<int, Snapshot> made;
    auto it = made.find(taskCount);
    if (it == made.end()) {
        it = made.emplace(taskCount, makeSnapshot(taskCount)).first;
    }
    return it->second;
}

// Fixed on the first call: QUILM_BENCH_DIR if it is set, otherwise a new directory from mkdtemp,
// which fills in the XXXXXX of the pattern buffer in place. Later calls return the same path.
const std::string& folder() {
    static const std::string path = [] {
        if (const char* dir = std::getenv("QUILM_BENCH_DIR")) {
            return std::string(dir);
        }
        std::string pattern = "/tmp/quilm-bench-XXXXXX";
        return std::string(::mkdtemp(pattern.data()));
    }();
    return path;
}

// Bytes per round times rounds gives the throughput. bytes/task divides by range(0), the task
// count: for example, 4,000,000 bytes at 10000 tasks gives 400.
void setCounters(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes/task"] = static_cast<double>(bytes) / static_cast<double>(state.range(0));
}

// A load ends when the snapshot is in memory; freeing it is not part of it.
template <class T> void dropUntimed(benchmark::State& state, T& value) {
    // The clock is paused around the reset, so freeing the loaded snapshot is not part of the
    // measured time.
    state.PauseTiming();
    value = T();
    state.ResumeTiming();
}

// Each round overwrites the same file with the cached snapshot and stops at the first failure. The
// counters use the size of the file as last written.
void BM_SaveSnapshot(benchmark::State& state) {
    const Snapshot& snapshot = snapshotOf(static_cast<int>(state.range(0)));
    FileSnapshotStorage storage(folder() + "/save.json");
    for (auto _ : state) {
        if (!storage.save(snapshot)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    setCounters(state, std::filesystem::file_size(storage.path()));
}

void BM_SaveFloor(benchmark::State& state) {
    // Encoded once, outside the loop, so the rounds time only the write, fsync and rename. The gap
    // to BM_SaveSnapshot is what the storage's save adds on top of these.
    const std::string bytes = encodeJSON(snapshotOf(static_cast<int>(state.range(0)))).value();
    const std::string path = folder() + "/floor.json";
    const std::string temporary = path + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("write failed");
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), path.c_str());
    }
    setCounters(state, bytes.size());
}

// What syncing the folder after the rename adds.
void BM_FolderSync(benchmark::State& state) {
    // The payload is tiny, so the time is mostly the file sync and the rename. Argument 1 also
    // opens and fsyncs the folder and argument 0 does not, so the difference between the two runs
    // is the folder sync.
    const std::string bytes = "{}";
    const std::string path = folder() + "/small.json";
    const std::string temporary = path + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), path.c_str());
        if (state.range(0)) {
            const int dir = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY);
            ::fsync(dir);
            ::close(dir);
        }
    }
}

void BM_Encode(benchmark::State& state) {
    const Snapshot& snapshot = snapshotOf(static_cast<int>(state.range(0)));
    // Into the previous text's buffer, as the file storage does.
    std::string buffer;
    for (auto _ : state) {
        JSONWriter writer(std::move(buffer), buffer.capacity());
        JSONCodec<Snapshot>::write(writer, snapshot);
        // The buffer holds the latest text when the loop ends, so its size is the encoded size
        // used for the counters.
        buffer = writer.take();
        benchmark::DoNotOptimize(buffer);
    }
    setCounters(state, buffer.size());
}

// Saved once before timing, so every round reads and decodes the same file. load returns an
// expected of an optional, so both an error and an empty result count as a failed load.
void BM_LoadSnapshot(benchmark::State& state) {
    FileSnapshotStorage storage(folder() + "/load.json");
    if (!storage.save(snapshotOf(static_cast<int>(state.range(0))))) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        auto snapshot = storage.load();
        if (!snapshot || !*snapshot) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(snapshot);
        dropUntimed(state, snapshot);
    }
    setCounters(state, std::filesystem::file_size(storage.path()));
}

void BM_Decode(benchmark::State& state) {
    // Decoding from an in-memory string, with no file read, separates parsing and building the
    // snapshot from the storage's I/O.
    const std::string bytes = encodeJSON(snapshotOf(static_cast<int>(state.range(0)))).value();
    for (auto _ : state) {
        auto snapshot = decodeJSON<Snapshot>(bytes);
        if (!snapshot) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(snapshot);
        dropUntimed(state, snapshot);
    }
    setCounters(state, bytes.size());
}

void BM_ParseFloor(benchmark::State& state) {
    // padded_string copies the text and adds the padding simdjson requires. The parser is reused
    // across rounds, so its internal buffers are allocated only once.
    const simdjson::padded_string bytes(
        encodeJSON(snapshotOf(static_cast<int>(state.range(0)))).value());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(bytes).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    setCounters(state, bytes.size());
}

} // namespace

BENCHMARK(BM_SaveSnapshot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderSync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Encoding also runs at 100 and 1000 tasks, to show how its cost grows with the snapshot's size.
BENCHMARK(BM_Encode)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSnapshot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
