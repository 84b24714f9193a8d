#include "session/SignInReadAhead.h"

#include "Model/SnapshotStorage.h"

#include <future>
#include <utility>

namespace quilm {

namespace {

using SnapshotLoad = std::expected<std::optional<Snapshot>, StorageError>;

struct ReadAhead {
    std::optional<Credentials> credentials;
    // The storage of that account, once its snapshot is loaded.
    std::shared_ptr<SnapshotStorage> storage;
    SnapshotLoad snapshot{std::nullopt};
};

// What was read ahead, each part handed out once, on the main thread.
struct Shared {
    std::future<ReadAhead> pending;
    std::optional<ReadAhead> read;
    bool credentialsTaken = false;
    bool snapshotTaken = false;

    ReadAhead& result() {
        if (!read)
            read = pending.get();
        return *read;
    }
};

class ReadAheadCredentials final : public CredentialStore {
public:
    ReadAheadCredentials(std::shared_ptr<CredentialStore> real, std::shared_ptr<Shared> shared)
        : real_(std::move(real)), shared_(std::move(shared)) {}

    std::optional<Credentials> load() const override {
        if (!std::exchange(shared_->credentialsTaken, true))
            return shared_->result().credentials;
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
        shared_->result();
        shared_->credentialsTaken = true;
    }

    std::shared_ptr<CredentialStore> real_;
    std::shared_ptr<Shared> shared_;
};

// The account's storage whose first load is the one already made.
class ReadAheadStorage final : public SnapshotStorage {
public:
    ReadAheadStorage(std::shared_ptr<SnapshotStorage> real, SnapshotLoad first)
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
    std::expected<void, StorageError> saveWritten(const SnapshotWriter& write) override {
        first_.reset();
        return real_->saveWritten(write);
    }

private:
    std::shared_ptr<SnapshotStorage> real_;
    std::optional<SnapshotLoad> first_;
};

} // namespace

SessionEnvironment readSignInAhead(SessionEnvironment environment) {
    if (!environment.credentialStore)
        return environment;
    auto shared = std::make_shared<Shared>();
    shared->pending = std::async(
        std::launch::async, [store = environment.credentialStore, make = environment.makeStorage] {
            ReadAhead read;
            read.credentials = store->load();
            if (read.credentials && make) {
                read.storage = make(*read.credentials);
                if (read.storage)
                    read.snapshot = read.storage->load();
            }
            return read;
        });
    environment.credentialStore =
        std::make_shared<ReadAheadCredentials>(std::move(environment.credentialStore), shared);
    environment.makeStorage =
        [shared, make = std::move(environment.makeStorage)](
            const Credentials& credentials) -> std::shared_ptr<SnapshotStorage> {
        if (!std::exchange(shared->snapshotTaken, true)) {
            ReadAhead& read = shared->result();
            if (read.storage && read.credentials &&
                read.credentials->cacheName() == credentials.cacheName())
                return std::make_shared<ReadAheadStorage>(std::move(read.storage),
                                                          std::move(read.snapshot));
        }
        return make ? make(credentials) : nullptr;
    };
    return environment;
}

} // namespace quilm
