/*
 * Reads and replaces the JSON list of placed widgets. Both readers take the same path: readBytes
 * fetches a bounded regular file, decode checks its shape, and only then are the names compared
 * with the widgets this program knows. Failures inside that path are exceptions or a ReadResult,
 * which the noexcept readers turn into an empty optional. Writing goes the other way, from encode
 * into a temporary file that is renamed over the old one.
 */
#include "Widgets/WidgetPlacements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Integration/AppGroup.h"
#include "Platform/ProcFile.h"
#include "Platform/StrictJSON.h"

namespace quillmere {
namespace {

// A placement as the file holds it, before anything is checked against what
// this program knows.
struct RawPlacement {
    std::string id;
    std::string kind;
    // Kind, family and metric stay plain text here, so an unknown name does not make the whole
    // file undecodable; the readers decide what to do with it.
    std::string family;
    std::optional<std::string> metric;
    std::optional<int> x;
    std::optional<int> y;
};

// Missing is kept apart from failed because the readers answer it with "no widgets" rather than
// "unknown".
enum class ReadResult { ok, missing, failed };

ReadResult readBytes(const std::filesystem::path& url, std::string& bytes) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and
    // O_NONBLOCK keeps it from hanging on a FIFO that has no writer.
    FileDescriptor fd(::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    }
    struct stat info {};
    // The check is made on the open descriptor, not the path, so it concerns the very file that is
    // read next.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return ReadResult::failed;
    }
    // Asking for one byte more than allowed tells a full file from an overlong one: 65536 bytes
    // pass, while 65537 are refused instead of being cut short and parsed.
    if (ProcFile::readDescriptor(fd.get(), bytes, WidgetPlacementFile::maximumFileLength + 1) !=
            0 ||
        bytes.size() > WidgetPlacementFile::maximumFileLength) {
        return ReadResult::failed;
    }
    return ReadResult::ok;
}

// An absent key and an explicit null both mean no value; anything else goes through fromJSON.
template <class T>
std::optional<T> optionalField(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    T value{};
    json_coding::fromJSON(*it, value);
    return value;
}

// Unlike optionalField, a null is not treated as absent here but handed to fromJSON like any other
// value.
template <class T>
T requiredField(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw DecodingError(std::string("missing ") + key);
    }
    T value{};
    json_coding::fromJSON(*it, value);
    return value;
}

// Throws on anything that is not the file's shape.
std::vector<RawPlacement> decode(std::string_view bytes) {
    const auto root = json_coding::parse(bytes);
    if (!root.is_object()) {
        throw DecodingError("expected an object");
    }
    const auto list = root.find("placements");
    if (list == root.end() || !list->is_array()) {
        throw DecodingError("expected a list of placements");
    }
    std::vector<RawPlacement> out;
    for (const auto& item : *list) {
        if (!item.is_object()) {
            throw DecodingError("expected a placement");
        }
        out.push_back(
            {requiredField<std::string>(item, "id"), requiredField<std::string>(item, "kind"),
             requiredField<std::string>(item, "family"), optionalField<std::string>(item, "metric"),
             optionalField<int>(item, "x"), optionalField<int>(item, "y")});
    }
    return out;
}

// Takes its code from errno, so it must be called right after the failing system call, before
// another one can overwrite it.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

}  // namespace

WidgetPlacementFile::WidgetPlacementFile(const std::filesystem::path& directory)
    : url(directory / fileName) {}

std::optional<WidgetPlacementFile> WidgetPlacementFile::shared() {
    const auto directory = AppGroup::containerDirectory();
    if (!directory) {
        return std::nullopt;
    }
    return WidgetPlacementFile(*directory);
}

std::optional<bool> WidgetPlacementFile::hasWidgets() const noexcept {
    try {
        std::string bytes;
        switch (readBytes(url, bytes)) {
            case ReadResult::missing:
                return false;
            case ReadResult::failed:
                return std::nullopt;
            case ReadResult::ok:
                break;
        }
        const auto placements = decode(bytes);
        if (placements.empty()) {
            return false;
        }
        for (const auto& placement : placements) {
            // Only the kind is checked, not the family, so this can answer yes while read()
            // returns an empty list.
            if (QuillmereWidgets::configuration(placement.kind)) {
                return true;
            }
        }
        return std::nullopt;
    } catch (...) {
        // The function is noexcept, so a decoding or allocation error that got past this point
        // would end the program.
        return std::nullopt;
    }
}

std::optional<std::vector<WidgetPlacement>> WidgetPlacementFile::read() const noexcept {
    try {
        std::string bytes;
        switch (readBytes(url, bytes)) {
            case ReadResult::missing:
                return std::vector<WidgetPlacement>{};
            case ReadResult::failed:
                return std::nullopt;
            case ReadResult::ok:
                break;
        }
        std::vector<WidgetPlacement> out;
        for (auto& raw : decode(bytes)) {
            // Both lookups use the raw texts and must come before the moves below empty them.
            const auto* configuration = QuillmereWidgets::configuration(raw.kind);
            const auto family = parseWidgetFamily(raw.family);
            if (!configuration || !family || !configuration->supports(*family)) {
                continue;
            }
            WidgetPlacement placement{
                std::move(raw.id), std::move(raw.kind), *family, std::nullopt, raw.x, raw.y};
            if (configuration->isConfigurable && raw.metric) {
                // An unknown metric name leaves the field empty but keeps the placement, which
                // then shows the default metric.
                placement.metric = parseWidgetMetric(*raw.metric);
            }
            out.push_back(std::move(placement));
        }
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

// Optional fields are left out rather than written as null.
std::string WidgetPlacementFile::encode(const std::vector<WidgetPlacement>& placements) {
    auto list = nlohmann::json::array();
    for (const auto& placement : placements) {
        nlohmann::json item{{"id", placement.id},
                            {"kind", placement.kind},
                            {"family", std::string(rawValue(placement.family))}};
        if (placement.metric) {
            item["metric"] = std::string(rawValue(*placement.metric));
        }
        // A position is written only as a pair; a lone x or y is dropped.
        if (placement.x && placement.y) {
            item["x"] = *placement.x;
            item["y"] = *placement.y;
        }
        list.push_back(std::move(item));
    }
    // Writes compact JSON. With the replace handler, invalid UTF-8 in a text becomes U+FFFD; the
    // default handler would throw.
    return nlohmann::json{{"placements", std::move(list)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WidgetPlacementFile::write(const std::vector<WidgetPlacement>& placements) const {
    const auto directory = url.parent_path();
    // Creating the folder directly gives it mode 0700 from the start, and an existing one is
    // accepted with its mode unchanged. Only when this fails are the parents created; errors there
    // are ignored because the second mkdir reports whatever still stands in the way.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        std::error_code ignored;
        std::filesystem::create_directories(directory.parent_path(), ignored);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
            fail("Could not create", directory);
        }
    }
    const std::string bytes = encode(placements);
    // The temporary file lives in the target's own folder, since rename cannot cross file systems.
    std::string pattern = (directory / ("." + std::string(fileName) + ".XXXXXX")).string();
    // mkostemp writes the chosen name into the pattern, so the path may be taken from it only
    // afterwards.
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        fail("Could not create a temporary file in", directory);
    }
    const std::filesystem::path temporary(pattern);
    try {
        if (::fchmod(fd.get(), 0600) != 0) {
            fail("Could not set the mode of", temporary);
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            // A write may take only part of the data: if 200 of 300 bytes go through, the next
            // round starts at offset 200 with 100 left.
            const auto n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("Could not write", temporary);
            }
            written += static_cast<std::size_t>(n);
        }
        // Closed by hand, before the rename, so that an error reported at close still keeps the
        // old file in place. Releasing it first keeps the wrapper from closing it a second time.
        if (::close(fd.release()) != 0) {
            fail("Could not close", temporary);
        }
        if (::rename(temporary.c_str(), url.c_str()) != 0) {
            fail("Could not replace", url);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        // The exception already carries its error code, so the unlink above cannot change what the
        // caller sees.
        throw;
    }
}

}  // namespace quillmere
