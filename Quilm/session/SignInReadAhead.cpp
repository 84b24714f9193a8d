#include "session/SignInReadAhead.h"

#include "Model/SnapshotStorage.h"
#include "app/HeapWarmup.h"

#include <QThread>

#include <future>
#include <optional>
#include <utility>

namespace quilm {

namespace {

// The store of the stored sign-in's account, null when there is none.
struct MadeStore {
    std::optional<Credentials> credentials;
    std::unique_ptr<QuilmStore> store;
};

using SnapshotLoad = std::expected<std::optional<Snapshot>, StorageError>;

// An account's storage whose first load is one already made.
class LoadedStorage final : public SnapshotStorage {
public:
    LoadedStorage(std::shared_ptr<SnapshotStorage> real, SnapshotLoad first)
        : real_(std::move(real)), first_(std::move(first)) {}

    SnapshotLoad load() override {
        if (first_) {
            SnapshotLoad loaded = std::move(*first_);
            first_.reset();
            return loaded;
        }
        return real_->load();
    }
    std::expected<void, StorageError> save(const Snapshot& snapshot) override {
        first_.reset();
        return real_->save(snapshot);
    }
    std::expected<void, StorageError> erase() override {
        first_.reset();
        return real_->erase();
    }
    std::expected<std::optional<std::string>, StorageError>
    setAside(std::string_view stamp) override {
        first_.reset();
        return real_->setAside(stamp);
    }
    std::expected<void, StorageError> saveWritten(const SnapshotWriter& write) override {
        first_.reset();
        return real_->saveWritten(write);
    }

private:
    std::shared_ptr<SnapshotStorage> real_;
    std::optional<SnapshotLoad> first_;
};

// The likely account's snapshot, loaded while the keychain answers.
struct Guess {
    std::string cacheName;
    std::shared_ptr<SnapshotStorage> storage;
    SnapshotLoad loaded{std::nullopt};
};

Guess loadLikely(const SessionEnvironment& environment) {
    std::optional<SessionEnvironment::NamedStorage> likely = environment.likelyStorage();
    if (!likely || !likely->storage)
        return {};
    // Decoding a snapshot takes about six times its size of this thread's heap at once (the
    // text, its parse, then the records and the store's copy of them in the parse's place); at
    // 10,000 tasks, about 20 MB. The warm-up takes what it can of that.
    warmThreadHeap(static_cast<std::size_t>(likely->bytes * 6));
    Guess guess{std::move(likely->cacheName), std::move(likely->storage)};
    guess.loaded = guess.storage->load();
    return guess;
}

// What was read ahead, each part handed out once, on the thread that asked for the read.
struct Shared {
    std::future<std::optional<Credentials>> credentials;
    std::future<MadeStore> store;
    bool credentialsTaken = false;
    bool storeTaken = false;

    ~Shared() {
        // A store never handed over is deleted here, on its own thread.
        if (!storeTaken && store.valid())
            store.get();
    }
};

class ReadAheadCredentials final : public CredentialStore {
public:
    ReadAheadCredentials(std::shared_ptr<CredentialStore> real, std::shared_ptr<Shared> shared)
        : real_(std::move(real)), shared_(std::move(shared)) {}

    std::optional<Credentials> load() const override {
        if (!std::exchange(shared_->credentialsTaken, true))
            return shared_->credentials.get();
        return real_->load();
    }
    // A change to the keychain outdates what was read; the read itself finishes first.
    std::expected<void, KeychainError> save(const Credentials& credentials) const override {
        outdate();
        return real_->save(credentials);
    }
    void remove() const override {
        outdate();
        real_->remove();
    }

private:
    void outdate() const {
        if (!std::exchange(shared_->credentialsTaken, true))
            shared_->credentials.wait();
        if (!std::exchange(shared_->storeTaken, true))
            shared_->store.get();
    }

    std::shared_ptr<CredentialStore> real_;
    std::shared_ptr<Shared> shared_;
};

} // namespace

SessionEnvironment readSignInAhead(SessionEnvironment environment) {
    if (!environment.credentialStore)
        return environment;
    auto shared = std::make_shared<Shared>();
    std::promise<std::optional<Credentials>> credentials;
    shared->credentials = credentials.get_future();
    shared->store = std::async(
        std::launch::async,
        [credentials = std::move(credentials), environment,
         home = QThread::currentThread()]() mutable -> MadeStore {
            // The keychain answers on a thread of its own; the snapshot is decoded and its store
            // made on this one, whose heap holds the decode's memory for the store to reuse.
            std::future<std::optional<Credentials>> keychain =
                std::async(std::launch::async, [&environment, &credentials] {
                    std::optional<Credentials> stored = environment.credentialStore->load();
                    credentials.set_value(stored);
                    return stored;
                });
            std::optional<Guess> guess;
            if (environment.likelyStorage)
                guess = loadLikely(environment);
            const std::optional<Credentials> stored = keychain.get();
            if (!stored)
                return {};
            if (guess) {
                auto likely = std::make_shared<Guess>(std::move(*guess));
                if (likely->storage && likely->cacheName == stored->cacheName())
                    environment.makeStorage = [likely](const Credentials&) {
                        return std::make_shared<LoadedStorage>(likely->storage,
                                                               std::move(likely->loaded));
                    };
            }
            MadeStore made{stored, makeAccountStore(environment, *stored)};
            made.store->moveToThread(home);
            return made;
        });
    environment.credentialStore =
        std::make_shared<ReadAheadCredentials>(std::move(environment.credentialStore), shared);
    environment.takeStoreMadeAhead =
        [shared](const Credentials& credentials) -> std::unique_ptr<QuilmStore> {
        if (std::exchange(shared->storeTaken, true))
            return nullptr;
        MadeStore made = shared->store.get();
        if (made.credentials != credentials)
            return nullptr;
        return std::move(made.store);
    };
    return environment;
}

} // namespace quilm
