#include "Model/SnapshotStorage.h"

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace quilm {

namespace fs = std::filesystem;

namespace {

std::unexpected<StorageError> failure(std::string_view what, const std::string& path, int error) {
    return std::unexpected(StorageError{std::string(what) + " " + path + ": " +
                                        std::generic_category().message(error)});
}

// Closes a descriptor when the scope ends, unless it was released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the error of close(2), which may be the first sign of a lost write.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Removes files on a thread of its own. Removing the last name of a big file frees its pages
// and blocks, which takes milliseconds; a save hands that work over instead of waiting for it.
// Whatever is queued is removed before the process ends.
class Remover {
public:
    static Remover& shared() {
        static Remover remover;
        return remover;
    }

    // Returns once every path queued so far is removed.
    void wait() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

    void removeLater(std::string path) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(path));
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { run(); });
            }
        }
        wake_.notify_one();
    }

    ~Remover() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            const std::string path = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            ::unlink(path.c_str());
            lock.lock();
            busy_ = false;
            if (queue_.empty()) {
                idle_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// A second, hidden name of the snapshot file, held only while a save replaces the file.
std::string oldName(const fs::path& target) {
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    return folder + "/." + target.filename().string() + ".old";
}

// The temporary file of a save: ".<file>.XXXXXX.tmp", the six characters chosen by mkostemps.
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t temporaryRandomChars = 6;

std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + ".";
}

// Whether a name is exactly one that a save makes for `prefix`; a user's ".<file>.backup" beside
// it is not.
bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + temporaryRandomChars + temporarySuffix.size() ||
        !name.starts_with(prefix) || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view random = name.substr(prefix.size(), temporaryRandomChars);
    return std::ranges::all_of(random, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The temporary files of saves that a killed process never finished. They hold no data that is
// not elsewhere, but each is as big as a snapshot, so they are removed rather than left to pile
// up.
// Removes the files beside `path` whose names `ours` picks.
template <class Pick> void removeSiblings(const std::string& path, Pick ours) {
    const fs::path target(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (ours(it->path().filename().string())) {
            ::unlink(it->path().c_str());
        }
    }
}

void removeLeftoverTemporaries(const std::string& path) {
    const std::string prefix = temporaryPrefix(fs::path(path));
    removeSiblings(path, [&](std::string_view name) { return isTemporaryName(name, prefix); });
}

// What setAside() puts between the file's name and the stamp.
constexpr std::string_view setAsideMark = ".damaged-";

// The data goes to a temporary file of the same folder, reaches the disk, and only then takes
// the old file's name in one rename; the folder is synced too, so that the rename itself
// survives a crash. Whatever fails, the old file stays as it was.
template <class Fill>
std::expected<void, StorageError> replaceAtomically(const std::string& path, Fill&& fill) {
    const fs::path target(path);
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    std::string temporary = folder + "/" + temporaryPrefix(target) +
                            std::string(temporaryRandomChars, 'X') + std::string(temporarySuffix);
    const int fd =
        ::mkostemps(temporary.data(), static_cast<int>(temporarySuffix.size()), O_CLOEXEC);
    if (fd < 0) {
        return failure("Could not create a temporary file in", folder, errno);
    }
    Descriptor file(fd);
    std::expected<void, StorageError> filled = fill(file.get());
    int error = 0;
    if (filled && ::fsync(file.get()) != 0) {
        error = errno;
    }
    if (const int closeError = file.close(); error == 0) {
        error = closeError;
    }
    // A big old file keeps a second name through the rename, so that the rename does not have
    // to free it; the Remover does that afterwards. A name left by a crash is replaced.
    const std::string old = oldName(target);
    bool keptOld = false;
    if (filled && error == 0) {
        constexpr off_t big = 1024 * 1024;
        struct stat info {};
        keptOld = ::stat(path.c_str(), &info) == 0 && info.st_size >= big &&
                  ::link(path.c_str(), old.c_str()) == 0;
        if (!keptOld && info.st_size >= big && errno == EEXIST && ::unlink(old.c_str()) == 0) {
            keptOld = ::link(path.c_str(), old.c_str()) == 0;
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            error = errno;
        }
    }
    if (!filled || error != 0) {
        ::unlink(temporary.c_str());
        if (keptOld) {
            ::unlink(old.c_str());
        }
        if (!filled) {
            return filled;
        }
        return failure("Could not write the snapshot file", path, error);
    }
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool synced = directory.get() >= 0 && ::fsync(directory.get()) == 0;
    const int syncError = errno;
    if (keptOld) {
        Remover::shared().removeLater(old);
    }
    if (!synced) {
        return failure("Could not sync the folder", folder, syncError);
    }
    return {};
}

// The whole file into `bytes`, with the JSON parser's padding reserved behind it; false when there
// is no file.
std::expected<bool, StorageError> readFile(const std::string& path, std::string& bytes) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        return failure("Could not open the snapshot file", path, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return failure("Could not read the snapshot file", path, errno);
    }
    // One byte more than the size, so that reaching the end needs no regrowth.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    bytes.reserve(bytes.size() + jsonPadding);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew since fstat: keep reading until the end.
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure("Could not read the snapshot file", path, errno);
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    if (bytes.capacity() < filled + jsonPadding) {
        bytes.reserve(filled + jsonPadding);
    }
    return true;
}

} // namespace

std::expected<std::string, StorageError> FileSnapshotStorage::directory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        return std::unexpected(StorageError{"The user's data folder could not be found."});
    }
    const std::string folder = base.toStdString();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return failure("Could not create the folder", folder, error.value());
    }
    return folder + "/Quilm";
}

std::optional<std::string> FileSnapshotStorage::lastSavedAccount() {
    auto folder = directory();
    if (!folder) {
        return std::nullopt;
    }
    std::optional<std::string> newest;
    fs::file_time_type newestTime;
    std::error_code error;
    for (fs::directory_iterator entry(*folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code entryError;
        const fs::path& path = entry->path();
        if (path.extension() != ".json" || !entry->is_regular_file(entryError)) {
            continue;
        }
        const fs::file_time_type time = entry->last_write_time(entryError);
        if (!entryError && (!newest || time > newestTime)) {
            newest = path.stem().string();
            newestTime = time;
        }
    }
    return newest;
}

std::expected<FileSnapshotStorage, StorageError>
FileSnapshotStorage::forAccount(const std::string& name) {
    // The name becomes a file name: it must not lead out of the folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return std::unexpected(StorageError{"Not a usable snapshot name: \"" + name + "\"."});
    }
    auto folder = directory();
    if (!folder) {
        return std::unexpected(folder.error());
    }
    return FileSnapshotStorage(*folder + "/" + name + ".json");
}

void FileSnapshotStorage::waitForRemovals() {
    Remover::shared().wait();
}

std::expected<void, StorageError> FileSnapshotStorage::eraseAll() {
    waitForRemovals();
    auto folder = directory();
    if (!folder) {
        return std::unexpected(folder.error());
    }
    std::error_code error;
    fs::remove_all(*folder, error);
    if (error) {
        return failure("Could not remove the folder", *folder, error.value());
    }
    return {};
}

std::expected<std::optional<Snapshot>, StorageError> FileSnapshotStorage::load() {
    // Loading happens once, when the app starts; a save cut short before then left its
    // temporary file behind.
    removeLeftoverTemporaries(path_);
    auto found = readFile(path_, buffer_);
    if (!found) {
        return std::unexpected(found.error());
    }
    if (!*found) {
        return std::nullopt;
    }
    Decoded<Snapshot> snapshot =
        decodeJSON<Snapshot>(std::string_view(buffer_), buffer_.capacity());
    // A snapshot is loaded once; its parse's buffers are the largest this thread holds, and the
    // records made next (the store's) can take their place.
    releaseJSONParser();
    if (!snapshot) {
        return std::unexpected(StorageError{"The snapshot file " + path_ +
                                            " could not be read: " + snapshot.error().message});
    }
    return std::move(*snapshot);
}

std::expected<void, StorageError> SnapshotStorage::saveWritten(const SnapshotWriter& write) {
    JSONWriter writer;
    write(writer);
    if (writer.failed()) {
        return std::unexpected(
            StorageError{"The snapshot could not be encoded: a number is not finite."});
    }
    Decoded<Snapshot> snapshot = decodeJSON<Snapshot>(writer.text());
    if (!snapshot) {
        return std::unexpected(
            StorageError{"The snapshot could not be read back: " + snapshot.error().message});
    }
    return save(*snapshot);
}

std::expected<void, StorageError> FileSnapshotStorage::save(const Snapshot& snapshot) {
    return saveWritten([&](JSONWriter& writer) { JSONCodec<Snapshot>::write(writer, snapshot); });
}

std::expected<void, StorageError> FileSnapshotStorage::saveWritten(const SnapshotWriter& write) {
    const fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            return failure("Could not create the folder", folder.string(), error.value());
        }
    }
    return replaceAtomically(path_, [&](int fd) -> std::expected<void, StorageError> {
        // The text goes to the file in pieces while it is being written: the buffer stays small
        // and warm however big the snapshot is.
        constexpr std::size_t piece = 512 * 1024;
        JSONWriter writer(std::move(buffer_), piece);
        int error = 0;
        writer.streamTo(
            [&](std::string_view bytes) {
                error = writeAll(fd, bytes);
                return error == 0;
            },
            piece);
        write(writer);
        writer.flush();
        const bool unwritable = writer.failed();
        buffer_ = writer.take();
        if (unwritable) {
            return std::unexpected(
                StorageError{"The snapshot could not be encoded: a number is not finite."});
        }
        if (error != 0) {
            return failure("Could not write the snapshot file", path_, error);
        }
        return {};
    });
}

std::expected<std::optional<std::string>, StorageError>
SnapshotStorage::setAside(std::string_view) {
    return std::nullopt;
}

std::expected<std::optional<std::string>, StorageError>
FileSnapshotStorage::setAside(std::string_view stamp) {
    const std::string base = path_ + std::string(setAsideMark) + std::string(stamp);
    for (int attempt = 1;; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // A second name first, then the old one goes: nothing is ever replaced on the way.
        if (::link(path_.c_str(), target.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            // No file, or no folder to hold one: nothing to keep.
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            return failure("Could not keep the damaged snapshot file", path_, errno);
        }
        if (::unlink(path_.c_str()) != 0) {
            const int error = errno;
            ::unlink(target.c_str());
            return failure("Could not move the damaged snapshot file", path_, error);
        }
        const fs::path folder = fs::path(path_).parent_path();
        Descriptor directory(
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.get() >= 0)
            ::fsync(directory.get());
        return target;
    }
}

std::expected<void, StorageError> FileSnapshotStorage::erase() {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        return failure("Could not remove the snapshot file", path_, errno);
    }
    // What a crash left behind goes too, and the unreadable copies kept aside: nothing of the
    // account stays.
    ::unlink(oldName(path_).c_str());
    const std::string temporary = temporaryPrefix(fs::path(path_));
    const std::string setAside = fs::path(path_).filename().string() + std::string(setAsideMark);
    removeSiblings(path_, [&](std::string_view name) {
        return isTemporaryName(name, temporary) ||
               (name.size() > setAside.size() && name.starts_with(setAside));
    });
    return {};
}

std::expected<std::optional<Snapshot>, StorageError> MemorySnapshotStorage::load() {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

std::expected<void, StorageError> MemorySnapshotStorage::save(const Snapshot& snapshot) {
    // Copy before taking the lock and drop the old one after releasing it.
    std::optional<Snapshot> held = snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot_.swap(held);
    }
    return {};
}

std::expected<void, StorageError> MemorySnapshotStorage::erase() {
    std::optional<Snapshot> held;
    {
        std::lock_guard lock(mutex_);
        snapshot_.swap(held);
    }
    return {};
}

} // namespace quilm
