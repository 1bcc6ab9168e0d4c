/*
 * Saves a widget snapshot as a JSON file and loads it back with its numbers bounded. write()
 * prepares the folder, gets the bytes from encode(), fills a temporary file and renames it into
 * place; failed system calls on that path go through fail(), which throws. read() opens and checks
 * the file, then hands its bytes to decode(), which parses them and passes the result to
 * cleaned(). Loading reports failure as an empty optional rather than an exception. The object's
 * only state is the path.
 */
#include "Integration/WidgetSnapshotStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <vector>

#include "Integration/AppGroup.h"
#include "Platform/ProcFile.h"
#include "Platform/StrictJSON.h"

namespace quillmere {

namespace {

constexpr double latestTime = 1e11;
constexpr double largestMagnitude = 1e15;

// std::clamp returns a NaN unchanged, because both of its comparisons are false, so callers have
// to deal with non-finite values before they clamp.
double clampTime(double t) {
    return std::clamp(t, 0.0, latestTime);
}
double clampValue(double x) {
    return std::clamp(x, -largestMagnitude, largestMagnitude);
}
// Edits in place, unlike the overload above, which returns its result; an empty optional stays
// empty.
void clampValue(std::optional<double>& x) {
    if (x) {
        *x = clampValue(*x);
    }
}

// errno is copied first because building the message allocates and could change it. Call this
// directly after the failing call for the same reason.
[[noreturn]] void fail(const std::string& step, const std::filesystem::path& path) {
    const int error = errno;
    throw WidgetFileError(error, step + " " + path.string());
}

// Creates every missing folder of `directory`, each private to the user.
void createDirectories(const std::filesystem::path& directory) {
    struct stat existing {};
    // A folder that is already there is accepted as it is, with its mode left alone.
    if (::stat(directory.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return;
    }
    std::filesystem::path prefix;
    for (const auto& part : directory) {
        // The prefix grows one component at a time: for /a/b/c with only /a present, mkdir finds /
        // and /a existing, then makes /a/b and /a/b/c.
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            continue;
        }
        if (errno != EEXIST) {
            fail("Could not create the folder", prefix);
        }
    }
    struct stat info {};
    // EEXIST above also covers a plain file of that name, so the finished path is checked once
    // more.
    if (::stat(directory.c_str(), &info) != 0) {
        fail("Could not inspect the folder", directory);
    }
    if (!S_ISDIR(info.st_mode)) {
        // The stat call succeeded and left no useful errno, so one is set for fail() to pick up.
        errno = ENOTDIR;
        fail("Not a folder:", directory);
    }
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Could not write", path);
        }
        // write() may take fewer bytes than it was offered; the loop goes on with the rest, and an
        // interrupted call is simply repeated.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

WidgetSnapshotStore::WidgetSnapshotStore(const std::filesystem::path& directory)
    : url(directory / fileName) {}

std::optional<WidgetSnapshotStore> WidgetSnapshotStore::shared() {
    auto container = AppGroup::containerDirectory();
    if (!container) {
        return std::nullopt;
    }
    return WidgetSnapshotStore(*container);
}

std::string WidgetSnapshotStore::encode(const WidgetSnapshotFile& file) {
    const std::string compact = json_coding::compact(toJSON(file));
    // Outside strings compact JSON has no slash, so every slash is inside one.
    std::string out;
    // The 16 spare bytes are only a head start for the added backslashes; the string grows if
    // there are more slashes.
    out.reserve(compact.size() + 16);
    for (char c : compact) {
        // The string a/b is written as a\/b, which JSON parsers read back as the same text.
        if (c == '/') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

void WidgetSnapshotStore::write(const WidgetSnapshotFile& file) const {
    const auto directory = url.parent_path();
    createDirectories(directory);
    // Encoding comes before the temporary file is created, so a value that can't be encoded leaves
    // nothing to delete.
    const std::string bytes = encode(file);

    std::string pattern = (directory / ("." + std::string(fileName) + ".XXXXXX")).string();
    // mkostemp overwrites the six X characters in place, so it needs a writable buffer ending in a
    // null byte; the real name can be read from it only afterwards.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        fail("Could not create a temporary file in", directory);
    }
    const std::filesystem::path temporary(name.data());
    try {
        if (::fchmod(fd.get(), 0600) != 0) {
            fail("Could not set the mode of", temporary);
        }
        writeAll(fd.get(), bytes, temporary);
        // Closing can report a write error that came late, so it has to succeed before the rename.
        // release() gives up the descriptor first, so that it is not closed a second time.
        if (::close(fd.release()) != 0) {
            fail("Could not close", temporary);
        }
        if (::rename(temporary.c_str(), url.c_str()) != 0) {
            fail("Could not replace", url);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        // The exception already carries its error code, so the unlink above can't disturb it.
        throw;
    }
}

std::optional<WidgetSnapshotFile> WidgetSnapshotStore::read() const noexcept {
    // Only the file itself: never what a link in its place points at, and
    // no blocking on a FIFO put where the file belongs.
    FileDescriptor fd(::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat info {};
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // is read even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    try {
        // One byte more than allowed tells an oversized file from one of
        // exactly the limit.
        std::string bytes;
        // With a limit of 1,048,576 the read may return up to 1,048,577 bytes: a file of exactly
        // the limit passes, and one byte more is refused.
        if (ProcFile::readDescriptor(fd.get(), bytes, maximumFileLength + 1) != 0 ||
            bytes.empty() || bytes.size() > maximumFileLength) {
            return std::nullopt;
        }
        return decode(bytes);
    } catch (...) {
        return std::nullopt;
    }
}

void WidgetSnapshotStore::remove() const noexcept {
    ::unlink(url.c_str());
}

std::optional<WidgetSnapshotFile> WidgetSnapshotStore::decode(std::string_view bytes) noexcept {
    try {
        WidgetSnapshotFile file;
        fromJSON(json_coding::parse(bytes), file);
        // Parsing, conversion and cleaning share one try block, since an exception leaving a
        // noexcept function would end the process.
        return cleaned(std::move(file));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<WidgetSnapshotFile> WidgetSnapshotStore::cleaned(WidgetSnapshotFile file) {
    if (!std::isfinite(file.writtenAt)) {
        return std::nullopt;
    }
    file.writtenAt = clampTime(file.writtenAt);

    auto& s = file.snapshot;
    // Non-finite values are dropped before any clamping, as the clamps would let a NaN through and
    // turn an infinity into 1e15.
    s = s.droppingNonFiniteValues().redacted();
    s.time = clampTime(s.time);
    if (s.cpu) {
        s.cpu->usage = clampValue(s.cpu->usage);
        s.cpu->user = clampValue(s.cpu->user);
        s.cpu->system = clampValue(s.cpu->system);
        if (s.cpu->clusters) {
            for (auto& cluster : *s.cpu->clusters) {
                cluster.active = clampValue(cluster.active);
                clampValue(cluster.frequencyMHz);
            }
        }
    }
    if (s.memory) {
        auto& m = *s.memory;
        for (double* x : {&m.total, &m.used, &m.app, &m.wired, &m.compressed, &m.cached, &m.free,
                          &m.swapUsed}) {
            *x = clampValue(*x);
        }
    }
    if (s.network) {
        s.network->receivedPerSecond = clampValue(s.network->receivedPerSecond);
        s.network->sentPerSecond = clampValue(s.network->sentPerSecond);
    }
    if (s.battery) {
        s.battery->charge = clampValue(s.battery->charge);
    }
    if (s.power) {
        clampValue(s.power->cpu);
        clampValue(s.power->gpu);
        clampValue(s.power->neuralEngine);
        clampValue(s.power->system);
    }
    if (s.thermal) {
        clampValue(s.thermal->hottestCelsius);
    }
    if (s.gpu) {
        s.gpu->active = clampValue(s.gpu->active);
        clampValue(s.gpu->frequencyMHz);
    }
    if (s.fans) {
        for (auto& fan : *s.fans) {
            fan.rpm = clampValue(fan.rpm);
        }
    }
    if (s.insights) {
        for (auto& insight : *s.insights) {
            insight.since = clampTime(insight.since);
        }
    }

    if (file.trends) {
        // The loop works on pointers to the optionals themselves, so reset() below removes the
        // series from the file being returned.
        for (auto* series : {&file.trends->cpu, &file.trends->memory, &file.trends->network,
                             &file.trends->power}) {
            if (!*series) {
                continue;
            }
            // A series without a finite maximum has no usable scale, so it is dropped whole while
            // the other series stay.
            if (!std::isfinite((*series)->maximum)) {
                series->reset();
                continue;
            }
            (*series)->maximum = clampValue((*series)->maximum);
            auto& levels = (*series)->levels;
            if (levels.size() > WidgetTrends::capacity) {
                // Levels run oldest first, so the surplus is cut from the front: of 70 levels the
                // first 10 go and the newest 60 remain.
                levels.erase(levels.begin(),
                             levels.end() - static_cast<std::ptrdiff_t>(WidgetTrends::capacity));
            }
        }
    }
    return file;
}

}  // namespace quillmere
