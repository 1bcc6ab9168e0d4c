#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Reads one-value sysfs attributes (power_supply, hwmon) through a buffer
// that only grows, so a source that reads the same files every tick
// allocates nothing once warm.
//
// Attribute files come and go with their devices and some drivers answer a
// read with EIO, ENODATA or EAGAIN when the hardware does not respond: every
// such failure, an empty file and a value that does not parse are "no value"
// for that file, never an error of the reader.
class SysfsReader {
public:
    // Attributes hold one short value; anything longer is cut (and then fails
    // to parse as a number).
    static constexpr std::size_t attributeLimit = 4096;

    virtual ~SysfsReader() = default;

    // The attribute's text without its trailing line feed and spaces; nothing
    // when the file cannot be read or is empty. The view stays valid until the
    // next call on this reader.
    std::optional<std::string_view> text(const std::string& path);
    // The attribute as a signed decimal integer filling the whole text (an
    // optional "-" and ASCII digits, within 64 bits).
    std::optional<std::int64_t> integer(const std::string& path);

protected:
    // Reads the whole file into `out`; 0 or the errno of the failure. Tests
    // replace it to produce errors that a root-run test cannot provoke with
    // real files.
    virtual int readFile(const std::string& path, std::string& out);

private:
    std::string buffer_;
};

}  // namespace quillmere
