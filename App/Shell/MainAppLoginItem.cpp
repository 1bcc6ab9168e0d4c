/*
 * Turns starting at login into reading, writing and removing one desktop entry file.
 * Places::standard works out the paths once and the constructor stores them, so the other methods
 * share fixed locations. status and disable look at entries through readEntry; enable and disable
 * write through writeWhole, with the launching text built by desktopEntry and execArgument. A
 * failed change ends in fail, which throws, so setEnabled reports success only when the change
 * went through.
 */
#include "App/Shell/MainAppLoginItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "Platform/IniFile.h"
#include "Platform/ProcFile.h"
#include "Platform/Utf8.h"

namespace quillmere {

namespace {

std::optional<std::string> readEntry(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link as the last path component. O_NONBLOCK keeps a FIFO
    // without a writer from hanging the open, so the regular-file check below can turn it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::string text;
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  static_cast<std::uintmax_t>(info.st_size) <= MainAppLoginItem::maxEntrySize;
    if (usable) {
        // One byte more than the limit is requested to notice a file that grew after fstat: 65536
        // bytes pass, 65537 do not.
        usable = ProcFile::readDescriptor(fd, text, MainAppLoginItem::maxEntrySize + 1) >= 0 &&
                 text.size() <= MainAppLoginItem::maxEntrySize;
    }
    ::close(fd);
    if (!usable) {
        return std::nullopt;
    }
    return text;
}

// Writes `text` to a temporary file beside `path` and renames it over `path`.
std::error_code writeWhole(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return error;
    }
    // The temporary file must share the target's directory, since rename cannot cross file
    // systems. The suffix after ".desktop" also keeps autostart from taking the unfinished file
    // for an entry.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    std::size_t written = 0;
    int failure = 0;
    // write may accept fewer bytes than asked, so each round resumes at `written`; an interrupted
    // call is simply repeated.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // mkostemp creates the file with mode 0600; this makes it readable to others, as configuration
    // files usually are.
    if (failure == 0 && ::fchmod(fd, 0644) != 0) {
        failure = errno;
    }
    // The contents are flushed before the rename, so that a crash does not leave the final name on
    // a partly written file.
    if (failure == 0 && ::fsync(fd) != 0) {
        failure = errno;
    }
    // The descriptor is closed even after a failure, but a close error never replaces an earlier
    // one.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return {failure, std::generic_category()};
    }
    return {};
}

}  // namespace

MainAppLoginItem::Places MainAppLoginItem::Places::standard(const XdgEnvironment& environment) {
    Places places;
    if (auto config = XdgDirectories(environment).configHome()) {
        places.entry = *config / "autostart" / entryName;
    }
    std::string dirs =
        environment.variable ? environment.variable("XDG_CONFIG_DIRS").value_or("") : std::string();
    // Unset and empty are treated alike, with the default the XDG rules give.
    if (dirs.empty()) {
        dirs = "/etc/xdg";
    }
    std::istringstream list(dirs);
    for (std::string dir; std::getline(list, dir, ':');) {
        // Relative and empty parts are dropped: "/etc/xdg:conf::/opt/x" yields two entries. List
        // order is kept because status takes the first readable one.
        if (!dir.empty() && dir.front() == '/') {
            places.systemEntries.push_back(std::filesystem::path(dir) / "autostart" / entryName);
        }
    }
    std::string self;
    if (ProcFile::readLink("/proc/self/exe", self) >= 0 && !self.empty()) {
        // A binary replaced while running (an update, a rebuild) reads as
        // "<path> (deleted)"; the entry should start the file now there.
        constexpr std::string_view deleted = " (deleted)";
        if (self.size() > deleted.size() &&
            self.compare(self.size() - deleted.size(), deleted.size(), deleted) == 0) {
            self.resize(self.size() - deleted.size());
        }
        places.executable = self;
    }
    return places;
}

MainAppLoginItem::MainAppLoginItem(Logger logger, Places places,
                                   std::function<void(const std::filesystem::path&)> openFolder)
    : logger_(std::move(logger)), places_(std::move(places)), openFolder_(std::move(openFolder)) {}

std::optional<std::string> MainAppLoginItem::execArgument(const std::string& argument) {
    // An entry is UTF-8 text; launchers refuse one that is not, and the app
    // would then never start at login.
    if (!Utf8::isValid(argument)) {
        return std::nullopt;
    }
    std::string quoted = "\"";
    for (const char c : argument) {
        // The cast keeps UTF-8 bytes of 0x80 and above from comparing as negative numbers and
        // being refused. A line break must be refused, as it would end the Exec line early.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
        switch (c) {
            // Each escape is written twice: once for the quoting, and once
            // more for the string value that holds the whole Exec line
            // (launchers read "\$" there as an invalid escape and skip the
            // entry).
            case '"':
            case '`':
            case '$':
                // The literal is two backslashes, so a$b comes out as a\\$b in the file.
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\':
                // One backslash becomes four: doubled for the quoting, then doubled again for the
                // string value.
                quoted += "\\\\\\\\";
                break;
            case '%':
                // A single % would start a field code such as %f.
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string MainAppLoginItem::desktopEntry(const std::filesystem::path& executable) {
    // The bare name in the fallback serves direct callers; enable turns down such a path before it
    // gets here.
    const auto exec = execArgument(executable.string());
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quillmere\n"
           "Exec=" +
           exec.value_or("quillmere") + " " + loginItemArgument +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool MainAppLoginItem::entryStartsApp(const std::string& text) {
    // Either key is enough to turn the entry off, and no later line turns it on again.
    bool starts = true;
    for (const IniFile::Entry& entry : IniFile::entries(text)) {
        if (entry.group != "Desktop Entry") {
            continue;
        }
        if (entry.key == "Hidden" && entry.value == "true") {
            starts = false;
        } else if (entry.key == "X-GNOME-Autostart-enabled" && entry.value == "false") {
            starts = false;
        }
    }
    return starts;
}

LoginItemStatus MainAppLoginItem::status() const {
    // The user's entry overrides the system's entries of the same name.
    if (places_.entry) {
        std::error_code error;
        // exists follows links and is false for a dangling one, so is_symlink is asked first. A
        // link thus counts as the user's entry, which readEntry then refuses, giving disabled
        // instead of falling through to the system's entries.
        if (std::filesystem::is_symlink(*places_.entry, error) ||
            std::filesystem::exists(*places_.entry, error)) {
            const auto text = readEntry(*places_.entry);
            return text && entryStartsApp(*text) ? LoginItemStatus::enabled
                                                 : LoginItemStatus::disabled;
        }
    }
    for (const auto& entry : places_.systemEntries) {
        // An unreadable system entry is passed over and the next directory gets its turn; the
        // first readable one decides.
        if (const auto text = readEntry(entry)) {
            return entryStartsApp(*text) ? LoginItemStatus::enabled : LoginItemStatus::disabled;
        }
    }
    return LoginItemStatus::disabled;
}

void MainAppLoginItem::setEnabled(bool enabled) {
    if (enabled) {
        enable();
    } else {
        disable();
    }
    logger_.info("Launch at login {}", enabled ? "registered" : "unregistered");
}

void MainAppLoginItem::enable() {
    if (!places_.entry || !places_.executable) {
        fail(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // Checked before anything is written, so a path that cannot be quoted leaves an existing entry
    // untouched.
    if (!execArgument(places_.executable->string())) {
        fail(std::make_error_code(std::errc::invalid_argument));
    }
    if (const auto error = writeWhole(*places_.entry, desktopEntry(*places_.executable))) {
        fail(error);
    }
}

void MainAppLoginItem::disable() {
    bool systemEntry = false;
    for (const auto& entry : places_.systemEntries) {
        // Being readable is enough here; whether the system's entry is itself hidden is not looked
        // at.
        if (readEntry(entry)) {
            systemEntry = true;
            break;
        }
    }
    if (systemEntry) {
        if (!places_.entry) {
            fail(std::make_error_code(std::errc::no_such_file_or_directory));
        }
        // Removing ours would let the system's entry start the app.
        const std::string hidden =
            "[Desktop Entry]\nType=Application\nName=Quillmere\nHidden=true\n";
        if (const auto error = writeWhole(*places_.entry, hidden)) {
            fail(error);
        }
        return;
    }
    // Nothing else starts the app: without the user's entry, gone already or
    // never written, it stays off at login, which is what was asked.
    if (places_.entry && ::unlink(places_.entry->c_str()) != 0 && errno != ENOENT) {
        fail({errno, std::generic_category()});
    }
}

void MainAppLoginItem::openSystemSettings() {
    if (!openFolder_ || !places_.entry) {
        return;
    }
    std::error_code error;
    // The folder may not exist before the first registration. A failure here is ignored and the
    // folder is still handed on.
    std::filesystem::create_directories(places_.entry->parent_path(), error);
    openFolder_(places_.entry->parent_path());
}

// Callers rely on this never returning: enable dereferences the optional paths right after its
// check.
void MainAppLoginItem::fail(std::error_code code) const {
    logger_.error("Launch at login change failed: {}", code.message());
    throw std::system_error(code);
}

}  // namespace quillmere
