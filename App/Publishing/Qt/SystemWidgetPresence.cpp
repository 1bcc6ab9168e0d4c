#include "App/Publishing/Qt/SystemWidgetPresence.h"

#include <QDBusMessage>
#include <QFileSystemWatcher>
#include <QStringList>

#include <sys/stat.h>

#include <filesystem>
#include <utility>

namespace quillmere {
namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// What identifies one version of the file: a rename puts another inode in
// its place, a write in place moves its times or size.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const std::filesystem::path& path) {
        struct stat info {};
        FileStamp stamp;
        if (::lstat(path.c_str(), &info) != 0) {
            return stamp;
        }
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
        stamp.changed = info.st_ctim;
        return stamp;
    }
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        const auto same = [](const timespec& x, const timespec& y) {
            return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
        };
        return a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
               a.size == b.size && same(a.modified, b.modified) && same(a.changed, b.changed);
    }
};

// Watches the placement file's folder, or the nearest folder above it that
// exists, and calls `changed` when the file is another one than before.
class PlacementWatch final : public SystemEvents::Observation {
public:
    PlacementWatch(std::filesystem::path file, std::function<void()> changed)
        : file_(std::move(file)), changed_(std::move(changed)), stamp_(FileStamp::of(file_)) {
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_,
                         [this](const QString&) { look(); });
        watchNearestFolder();
    }

private:
    void look() {
        // The folder may have come or gone.
        watchNearestFolder();
        const auto stamp = FileStamp::of(file_);
        if (stamp == stamp_) {
            return;
        }
        stamp_ = stamp;
        changed_();
    }

    void watchNearestFolder() {
        std::error_code error;
        auto folder = file_.parent_path();
        while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path()) {
            folder = folder.parent_path();
        }
        const QString path = QString::fromStdString(folder.string());
        if (watcher_.directories() == QStringList{path}) {
            return;
        }
        if (!watcher_.directories().isEmpty()) {
            watcher_.removePaths(watcher_.directories());
        }
        watcher_.addPath(path);
    }

    std::filesystem::path file_;
    std::function<void()> changed_;
    FileStamp stamp_;
    QFileSystemWatcher watcher_;
};

}  // namespace

SystemWidgetPresence::SystemWidgetPresence(std::optional<WidgetPlacementFile> placements,
                                           QDBusConnection bus,
                                           std::shared_ptr<MainExecutor> main)
    : placements_(std::move(placements)), bus_(std::move(bus)), main_(std::move(main)) {}

void SystemWidgetPresence::hasWidgets(std::function<void(std::optional<bool>)> done) {
    // The file is small and capped, so it is read here; the answer still
    // arrives as a later main-thread turn, as the writer expects.
    const auto answer = placements_ ? placements_->hasWidgets() : std::nullopt;
    main_->post([done = std::move(done), answer] { done(answer); });
}

std::unique_ptr<SystemEvents::Observation> SystemWidgetPresence::observeChanges(
    std::function<void()> changed) {
    if (!placements_) {
        return nullptr;
    }
    return std::make_unique<PlacementWatch>(placements_->url, std::move(changed));
}

void SystemWidgetPresence::reloadAllTimelines() {
    if (!bus_.isConnected()) {
        return;
    }
    bus_.send(QDBusMessage::createSignal(text(WidgetBus::path), text(WidgetBus::interface),
                                         text(WidgetBus::reloadSignal)));
}

}  // namespace quillmere
