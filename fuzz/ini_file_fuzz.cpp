// Feeds arbitrary bytes to the settings file reader as the desktops' files
// reach it (desktop entries, GTK's settings.ini, kdeglobals, the files
// QSettings writes), and every value through each way of undoing its escapes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "App/Models/DesktopEntry.h"
#include "Platform/IniFile.h"
#include "Platform/Utf8.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quillmere;

bool holdsLineEnd(std::string_view text) {
    return text.find('\n') != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = IniFile::entries(text);
    for (const IniFile::Entry& entry : entries) {
        CHECK(!holdsLineEnd(entry.group) && !holdsLineEnd(entry.key) && !holdsLineEnd(entry.value));
        CHECK(entry.key.find('=') == std::string::npos);
        // Valid text stays valid text, whatever its escapes say.
        const bool valid = Utf8::isValid(entry.value);
        for (const std::string& item : IniFile::qsettingsList(entry.value)) {
            CHECK(!valid || Utf8::isValid(item));
        }
        const std::string joined = IniFile::qsettingsString(entry.value);
        CHECK(!valid || Utf8::isValid(joined));
        (void)IniFile::qsettingsBytes(entry.value);
        CHECK(IniFile::desktopEntryString(entry.value).size() <= entry.value.size());
    }
    if (!entries.empty()) {
        // The last line of a key is the one its value gives.
        const IniFile::Entry& last = entries.back();
        CHECK(IniFile::value(text, last.group, last.key) == last.value);
        (void)IniFile::localizedValue(text, last.group, last.key, "sr_RS.UTF-8@latin");
    }
    if (const auto entry = DesktopEntry::parse(text)) {
        CHECK(entry->hidden || !entry->name.empty());
        for (const std::string& name : entry->programNames()) {
            CHECK(!name.empty() && name.find('/') == std::string::npos);
        }
    }
    return 0;
}
