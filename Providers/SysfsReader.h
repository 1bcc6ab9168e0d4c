#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Reads the one-value attribute files of sysfs for the hardware sources
// (powercap, DRM, accel, hwmon, power_supply) through a buffer that only
// grows, so a source that reads the same files every tick allocates nothing
// once warm. Every failure is "no value" for that file: a file that vanished,
// that only root may read (EACCES), that the driver could not fill (EIO,
// ENODATA, EAGAIN), that is empty or that holds something other than a number.
//
// The read itself can be replaced: tests run as root, so permission and
// driver errors are produced by a fake read function rather than by files.
class SysfsReader {
public:
    // Reads `path` into `out`; returns 0 or the errno of the failure.
    using ReadFunction = std::function<int(const std::string& path, std::string& out)>;

    // Attribute files are a few bytes; anything bigger than this is cut and
    // then fails to parse.
    static constexpr std::size_t sizeLimit = 4096;

    SysfsReader();  // the real files, O_NOFOLLOW, at most sizeLimit bytes
    explicit SysfsReader(ReadFunction read);

    // Reads a whole file through the read function; 0 or the errno.
    int read(const std::string& path, std::string& out);
    // The real read, for fakes that fail some files and read the rest.
    static int readFile(const std::string& path, std::string& out);

    // The errno of the last failed read (0 after a successful one).
    int lastError() const { return lastError_; }

    // The unsigned decimal number the file holds, a trailing line feed allowed.
    std::optional<std::uint64_t> unsignedValue(const std::string& path);
    // The file as a signed decimal integer filling the whole text (an optional
    // "-" and ASCII digits, within 64 bits); the kernel never writes "+".
    std::optional<std::int64_t> integer(const std::string& path);
    // The file's text without trailing line feeds, spaces or NUL bytes (device
    // tree strings end in NUL); none when it cannot be read or is empty. The
    // view lives until the next read through this reader.
    std::optional<std::string_view> text(const std::string& path);

    static std::string_view trimEnd(std::string_view text);

private:
    ReadFunction read_;
    std::string buffer_;
    int lastError_ = 0;
};

}  // namespace quillmere
