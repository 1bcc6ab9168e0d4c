#include "tests/Store/StoreTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillmere::testing {

TempDirectory::TempDirectory() {
    const auto base = std::filesystem::temp_directory_path() / "qm-store-XXXXXX";
    std::string pattern = base.string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::unique_ptr<SystemClockChanges::Observation> FakeClockChanges::observe(
    std::function<void()> handler) {
    class Registration final : public Observation {
    public:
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
    return db.scalarInt(sql).value_or(-1);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace quillmere::testing
