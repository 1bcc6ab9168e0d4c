/*
 * Gives the store tests their temporary directories, clock-change notices fired by hand, file
 * snapshots and a guard against calls that block forever. A test that may hang on a FIFO passes
 * its call to finishesWithin with releaseFIFO as the way out, so the worker thread can still be
 * joined. Clock-change handlers live in state shared with their registrations and are called
 * without its lock held.
 */
#include "tests/Store/StoreTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quillmere::testing {

TempDirectory::TempDirectory() {
    const auto base = std::filesystem::temp_directory_path() / "qm-store-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable copy of the path.
    std::string pattern = base.string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    // The overload taking an error code doesn't throw on file system errors, which would end the
    // process if they left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::unique_ptr<SystemClockChanges::Observation> FakeClockChanges::observe(
    std::function<void()> handler) {
    class Registration final : public Observation {
    public:
        // Shares ownership of the handler list, so a registration may outlive the FakeClockChanges
        // that made it.
        Registration(std::shared_ptr<Shared> shared, int id)
            : shared_(std::move(shared)), id_(id) {}
        ~Registration() override {
            std::lock_guard lock(shared_->mutex);
            std::erase_if(shared_->handlers, [this](const auto& h) { return h.first == id_; });
        }

    private:
        std::shared_ptr<Shared> shared_;
        int id_;
    };
    std::lock_guard lock(shared_->mutex);
    const int id = shared_->nextID++;
    shared_->handlers.emplace_back(id, std::move(handler));
    return std::make_unique<Registration>(shared_, id);
}

void FakeClockChanges::fire() {
    // Handlers are copied and called after the lock is released, so one may register or drop an
    // observation without deadlock. One dropped during the round is still called from the copy;
    // one added waits for the next fire().
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(shared_->mutex);
        for (const auto& [id, handler] : shared_->handlers) {
            handlers.push_back(handler);
        }
    }
    for (const auto& handler : handlers) {
        handler();
    }
}

int FakeClockChanges::observerCount() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->handlers.size());
}

std::unique_ptr<Connection> inspect(const std::filesystem::path& database) {
    return Connection::open(database.string(), false, false);
}

std::int64_t count(Connection& db, const std::string& sql) {
    // -1 marks NULL or no row, which keeps an empty result distinct from a real count of 0.
    return db.scalarInt(sql).value_or(-1);
}

std::string readFile(const std::filesystem::path& path) {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

mode_t entryType(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return 0;
    }
    return status.st_mode & S_IFMT;
}

std::map<std::string, EntrySnapshot> snapshot(const std::filesystem::path& directory) {
    std::map<std::string, EntrySnapshot> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0) {
            // The entry vanished between listing and lstat, so it is left out.
            continue;
        }
        EntrySnapshot& shot = entries[entry.path().filename().string()];
        shot.type = status.st_mode & S_IFMT;
        shot.mode = status.st_mode & 07777;
        // Only regular files are read: opening a FIFO could block, and a link would be followed to
        // its target.
        if (S_ISREG(status.st_mode)) {
            shot.bytes = readFile(entry.path());
        }
    }
    return entries;
}

// Type and mode are printed in octal, so a private regular file shows type 100000, mode 600. The
// stream is set back to decimal before the size.
void PrintTo(const EntrySnapshot& entry, std::ostream* out) {
    *out << "{type " << std::oct << entry.type << ", mode " << entry.mode << std::dec << ", "
         << entry.bytes.size() << " bytes}";
}

bool finishesWithin(std::chrono::milliseconds limit, const std::function<void()>& body,
                    const std::function<void()>& release) {
    std::packaged_task<void()> task(body);
    auto finished = task.get_future();
    std::thread worker(std::move(task));
    const bool inTime = finished.wait_for(limit) == std::future_status::ready;
    // Repeats because one release may only carry the body from a blocked open to a blocked read.
    // If the body has already finished, release is never called.
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        release();
    }
    // Joining comes before get(), which may rethrow: destroying a thread that is still joinable
    // would terminate the process.
    worker.join();
    // Exceptions of the body are the test's to see.
    finished.get();
    return inTime;
}

void makeFIFO(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
}

void releaseFIFO(const std::filesystem::path& path) {
    // Without a reader the open fails (ENXIO) and there is nobody to release.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // The bytes satisfy a waiting read, and the close then lets the reader reach the end of the
    // file if no other writer is left.
    const std::string junk(4096, 'q');
    [[maybe_unused]] const auto written = ::write(fd, junk.data(), junk.size());
    ::close(fd);
}

}  // namespace quillmere::testing
