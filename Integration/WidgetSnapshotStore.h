#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "Integration/WidgetSnapshotFile.h"
#include "Platform/CodingError.h"

namespace quillmere {

// A step of writing the widget file failed (creating the folder, the
// temporary file, writing or renaming it).
class WidgetFileError : public std::system_error {
public:
    WidgetFileError(int error, const std::string& what)
        : std::system_error(error, std::generic_category(), what) {}
};

// The widget file in the shared folder. The app writes it whole and the
// widget program reads it, in different processes and without a lock:
// writing goes to a temporary file in the same folder that is then renamed
// over the old one, so a reader sees the old file or the new one, whole.
// The reader trusts nothing in it: it refuses links and anything that is
// not a regular file, reads at most `maximumFileLength` bytes, decodes
// strictly and cleans what it decoded; any failure reads as no data.
struct WidgetSnapshotStore {
    static constexpr std::string_view fileName = "widget-snapshot.json";
    static constexpr double staleAfter = 5400;  // seconds
    static constexpr std::size_t maximumFileLength = 1'048'576;

    std::filesystem::path url;

    explicit WidgetSnapshotStore(const std::filesystem::path& directory);

    // The store in the app-group folder; nothing when there is no folder
    // for it. Evaluated on every call.
    static std::optional<WidgetSnapshotStore> shared();

    // Creates the folder (0700) when needed and replaces the file (0600).
    // Throws WidgetFileError or EncodingError; the previous file is then
    // left as it was.
    void write(const WidgetSnapshotFile& file) const;

    // The cleaned file, or nothing on any failure. Never throws.
    std::optional<WidgetSnapshotFile> read() const noexcept;

    // Deletes the file; every error, a missing file included, is ignored.
    void remove() const noexcept;

    // The file's bytes: compact JSON, keys sorted, every slash escaped.
    static std::string encode(const WidgetSnapshotFile& file);

    // Decodes and cleans the bytes of a file; nothing on any failure.
    static std::optional<WidgetSnapshotFile> decode(std::string_view bytes) noexcept;

    // What a reader keeps of a decoded file: numbers made finite and
    // bounded, the snapshot redacted again, series cut to their capacity.
    // Nothing when `writtenAt` is not finite.
    static std::optional<WidgetSnapshotFile> cleaned(WidgetSnapshotFile file);
};

}  // namespace quillmere
