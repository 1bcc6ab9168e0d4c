/*
 * Keeps settings in an INI file through QSettings, doing the file system work before QSettings
 * sees the path. openStandard picks the path, runs prepare and falls back to a store in memory
 * when there is no path or no usable folder; the constructor runs prepare again, so a store built
 * directly gets the same checks. A write turns the value into a QVariant of the matching type and
 * ends in save, while storedValue maps a QVariant back by its type.
 */
#include "App/Foundation/Qt/IniUserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"

namespace quillmere {
namespace {

const Logger& logger() {
    static const Logger instance(LogSubsystem::app, "settings");
    return instance;
}

// Makes every missing folder of `folder` with 0700, as the XDG rules ask of
// the base folders; an existing one is left as it is.
bool makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path built;
    // Works from the root down: for /home/a/.config it tries /, /home, /home/a and then the whole
    // path, and EEXIST lets those already there pass. EEXIST also covers a plain file in the last
    // place, which the stat in prepare then catches.
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            logger().error("Could not make the settings folder {}: {}", Private{built.string()},
                           std::strerror(errno));
            return false;
        }
    }
    return true;
}

void setAside(const std::filesystem::path& file, const char* reason) {
    auto aside = file;
    aside += ".unusable";
    logger().warning("The settings file {} {}; it is set aside and the settings start afresh",
                     Private{file.string()}, reason);
    // Renaming frees the name for the fresh file and replaces an older .unusable file. Both calls
    // act on a symbolic link itself, not on its target.
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        ::unlink(file.c_str());
    }
}

QString qtKey(std::string_view key) {
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

bool IniUserDefaults::prepare(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    if (!makeFolders(folder)) {
        return false;
    }
    struct stat status {};
    // The folder may be a link (dotfile managers make them); the file may not.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        logger().error("The settings folder {} is not a folder", Private{folder.string()});
        return false;
    }
    // Only a folder owned by this user is narrowed: 0755 & 077 leaves 055, so it becomes 0700.
    if (status.st_uid == ::getuid() && (status.st_mode & 077) != 0) {
        ::chmod(folder.c_str(), 0700);
    }

    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps a named pipe from blocking the
    // open until a writer comes. The checks and fchmod below use the descriptor, so they concern
    // the very file that was opened.
    const int existing = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing >= 0) {
        struct stat opened {};
        const bool known = ::fstat(existing, &opened) == 0;
        // A file of exactly 1 << 20 = 1048576 bytes is still kept; one byte more sets it aside.
        if (known && S_ISREG(opened.st_mode) &&
            static_cast<std::uintmax_t>(opened.st_size) <= maxFileSize) {
            if ((opened.st_mode & 077) != 0) {
                ::fchmod(existing, 0600);
            }
            ::close(existing);
            return true;
        }
        ::close(existing);
        setAside(file, !known || !S_ISREG(opened.st_mode) ? "is not a regular file"
                                                          : "is too large to be settings");
    } else if (errno == ELOOP) {
        setAside(file, "is a symbolic link");
    }
    // Made empty and private first, so every later save keeps 0600.
    const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0) {
        ::close(made);
    }
    // The answer speaks for the folder alone: failing to make the file does not turn it false.
    return true;
}

IniUserDefaults::IniUserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    // Must come before QSettings is made, so that a file set aside is gone before anything is
    // parsed. The result is dropped here; openStandard is the caller that acts on it.
    prepare(file_);
    settings_ = std::make_unique<QSettings>(QString::fromStdString(file_.string()),
                                            QSettings::IniFormat);
    if (settings_->status() == QSettings::FormatError) {
        logger().warning("The settings file {} holds lines that cannot be read; they are ignored",
                         Private{file_.string()});
    }
}

// Defined here because the header only declares QSettings, and unique_ptr needs the full type to
// delete it.
IniUserDefaults::~IniUserDefaults() = default;

std::optional<UserDefaults::Value> IniUserDefaults::storedValue(std::string_view key) const {
    const QVariant stored = settings_->value(qtKey(key));
    // Text read from the file arrives as QString, while a value set during this run can still
    // carry its own type, hence the cases for both.
    switch (stored.typeId()) {
        case QMetaType::QString:
            return stored.toString().toStdString();
        case QMetaType::QByteArray: {
            const QByteArray bytes = stored.toByteArray();
            return DefaultsData{std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
        }
        case QMetaType::Bool:
            return stored.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return static_cast<std::int64_t>(stored.toLongLong());
        // An absent key gives an invalid QVariant, which ends here as well.
        default:
            return std::nullopt;
    }
}

void IniUserDefaults::setValue(std::string_view key, Value value) {
    QVariant stored = std::visit(
        [](auto&& held) -> QVariant {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, bool>) {
                return QVariant(held);
            } else if constexpr (std::is_same_v<Held, std::int64_t>) {
                // On 64-bit Linux std::int64_t is long, for which QVariant has no constructor, so
                // the call would be ambiguous without the cast.
                return QVariant(static_cast<qlonglong>(held));
            } else if constexpr (std::is_same_v<Held, std::string>) {
                return QVariant(QString::fromStdString(held));
            } else {
                // What remains is DefaultsData; passing the size keeps zero bytes inside it.
                return QVariant(QByteArray(held.bytes.data(), static_cast<qsizetype>(held.bytes.size())));
            }
        },
        value);
    settings_->setValue(qtKey(key), stored);
    save();
}

void IniUserDefaults::removeValue(std::string_view key) {
    settings_->remove(qtKey(key));
    save();
}

void IniUserDefaults::save() {
    // Writes now instead of leaving it to the delayed save QSettings does from the event loop.
    settings_->sync();
    // Every set and remove comes through here, so the flag keeps a lasting failure from filling
    // the log.
    if (settings_->status() == QSettings::AccessError && !reportedSaveFailure_) {
        reportedSaveFailure_ = true;
        logger().error("Could not save the settings to {}", Private{file_.string()});
    }
}

std::optional<std::filesystem::path> IniUserDefaults::standardFile(const XdgDirectories& directories) {
    if (auto config = directories.configHome()) {
        return *config / "Quillmere" / "Quillmere.ini";
    }
    return std::nullopt;
}

std::shared_ptr<UserDefaults> IniUserDefaults::openStandard(const XdgDirectories& directories) {
    const auto file = standardFile(directories);
    if (!file) {
        logger().error("No folder for the settings (neither XDG_CONFIG_HOME nor a home folder); "
                       "settings last until the app quits");
        return std::make_shared<InMemoryUserDefaults>();
    }
    // Asked before the store is built, since the constructor has no way to report a missing
    // folder.
    if (!prepare(*file)) {
        logger().error("Settings last until the app quits");
        return std::make_shared<InMemoryUserDefaults>();
    }
    return std::make_shared<IniUserDefaults>(*file);
}

}  // namespace quillmere
