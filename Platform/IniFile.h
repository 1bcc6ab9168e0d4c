#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Settings files of groups of `key=value` lines, as desktops keep them:
// desktop entries, GTK's settings.ini, KDE's kdeglobals and plasmarc, and
// the files Qt's QSettings writes (LXQt's lxqt.conf and panel.conf). One
// reader of their lines; each kind's way of writing a value is undone by
// its own function below.
namespace quillmere::IniFile {

// One `key=value` line: its group ("[Desktop Entry]" -> "Desktop Entry";
// empty before the first group), its key and its value as written, without
// the blanks around either. Blank lines, comments ("#" or ";" first) and
// lines without "=" are left out; "\r\n" ends a line too.
struct Entry {
    std::string group;
    std::string key;
    std::string value;

    friend bool operator==(const Entry&, const Entry&) = default;
};
std::vector<Entry> entries(std::string_view text);

// The value of `key` in `group` as written. Of repeated lines the last wins,
// and a group named again goes on with the same group: so QSettings and
// GLib's key files (GTK's settings.ini, desktop entries) read them. None
// when the file does not set it.
std::optional<std::string> value(std::string_view text, std::string_view group,
                                 std::string_view key);

// The value of a key that may be given per language, as desktop entries do
// ("Name[de_DE]=..."), for `locale` ("de_DE.UTF-8@euro" as LANG has it):
// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang, then the plain
// key, the first the group has.
std::optional<std::string> localizedValue(std::string_view text, std::string_view group,
                                          std::string_view key, std::string_view locale);

// A string as a desktop entry writes it: "\s", "\n", "\t", "\r" and "\\"
// undone; any other backslash stays.
std::string desktopEntryString(std::string_view written);

// A value as QSettings writes it: parts in double quotes keep their blanks,
// commas and semicolons; backslash escapes ("\"", "\\", "\n", "\t", "\x41",
// "\101", ...) are undone; unquoted commas part a list, whose items are
// given in order without the blanks around them. A single value is a list
// of one. A hex or octal escape is one UTF-16 code unit, as Qt reads it: a
// pair of surrogates ("\xd83d\xde00") is one character, a surrogate alone
// reads as U+FFFD.
std::vector<std::string> qsettingsList(std::string_view written);

// A QSettings value read as one string: a list's items joined by ", ", as
// they were written.
std::string qsettingsString(std::string_view written);

// The bytes of a value QSettings wrote of binary data (the inside of
// "@Variant(...)" or "@ByteArray(...)"): each escape is one byte.
std::string qsettingsBytes(std::string_view written);

}  // namespace quillmere::IniFile
