/*
 * Works out which colours a desktop panel may have from what themes and panels write down:
 * XSETTINGS bytes, GTK theme names, Qt style sheets and INI values. Small text helpers cut the
 * input into views, colour parsers turn those into Rgba, and the panel functions wrap the result
 * in a PanelBackground. Style sheets take the longest path: comments are removed, matching rules
 * found, and each background value tried as a gradient, a palette role, a colour and at last a
 * shorthand. Input that cannot be read gives no value or an unknown background. Nothing is kept
 * between calls.
 */
#include "App/MenuBar/PanelPalette.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "Platform/IniFile.h"

namespace quillmere::PanelPalette {

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Returns a view into the same characters, so the caller's text must outlive it. Text of white
// space alone becomes empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads XSETTINGS data in the byte order its first byte names.
class XSettingsData {
public:
    explicit XSettingsData(std::string_view data) : data_(data) {}

    // Must run before any number is read, as it sets the byte order. It also steps over the order
    // byte and the three unused bytes after it, so data shorter than four bytes fails.
    bool readOrder() {
        if (data_.empty()) {
            return false;
        }
        // 'l' (LSBFirst) or 'B' (MSBFirst), as X writes them; 0 and 1 too.
        const char order = data_[0];
        if (order != 'l' && order != 'B' && order != 0 && order != 1) {
            return false;
        }
        bigEndian_ = order == 'B' || order == 1;
        return skip(4);
    }
    // Compares with the bytes left instead of adding first, so a huge count cannot overflow. `at_`
    // never passes the end, which keeps the subtraction from wrapping. A failed call leaves the
    // position where it was.
    bool skip(std::size_t count) {
        if (count > data_.size() - at_) {
            return false;
        }
        at_ += count;
        return true;
    }
    // Padding is counted from the start of the data: at 13 it skips 3 bytes to reach 16, at 16 it
    // skips none.
    bool skipToFour() { return skip((4 - at_ % 4) % 4); }
    // Takes bytes from the most significant down, whichever end that is. The little-endian pair 01
    // 00 is read as 00, then 01, and gives 1. `size` may be at most 4, or the upper bytes would be
    // shifted out.
    std::optional<std::uint32_t> number(std::size_t size) {
        if (size > data_.size() - at_) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte =
                static_cast<std::uint8_t>(data_[at_ + (bigEndian_ ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        at_ += size;
        return value;
    }
    // The result points into the data given to the constructor and is not a copy.
    std::optional<std::string_view> bytes(std::size_t count) {
        if (count > data_.size() - at_) {
            return std::nullopt;
        }
        const std::string_view result = data_.substr(at_, count);
        at_ += count;
        return result;
    }

private:
    std::string_view data_;
    std::size_t at_ = 0;
    bool bigEndian_ = false;
};

// Splits "a, b(c, d), e" at the commas outside brackets.
std::vector<std::string_view> arguments(std::string_view text) {
    // The views point into `text`. There is at least one, since empty text yields a single empty
    // argument; callers therefore check the number and content of the parts. In the example above,
    // depth is 1 at the comma between c and d, so three parts result.
    std::vector<std::string_view> result;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            --depth;
        } else if (text[i] == ',' && depth == 0) {
            result.push_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    result.push_back(trimmed(text.substr(start)));
    return result;
}

// The whole text must be a number: "12px" stops from_chars early and is refused. from_chars
// ignores the locale, so the decimal point is a dot on every desktop.
std::optional<double> decimal(std::string_view text) {
    text = trimmed(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A component of rgb()/rgba(): 0–255 or a percentage, as 0–1.
std::optional<double> component(std::string_view text) {
    text = trimmed(text);
    // "50%" gives 0.5 and "51" gives 51 / 255 = 0.2; values outside the range, such as "300", are
    // clamped.
    const bool percent = !text.empty() && text.back() == '%';
    const auto value = decimal(percent ? text.substr(0, text.size() - 1) : text);
    if (!value) {
        return std::nullopt;
    }
    return std::clamp(percent ? *value / 100 : *value / 255, 0.0, 1.0);
}

// Qt takes alpha as 0–255 or a percentage; a fraction such as 0.5 is read
// as one.
std::optional<double> alphaComponent(std::string_view text) {
    text = trimmed(text);
    // The dot marks a fraction: "0.5" is half opaque and "1.0" fully, while "128" and "50%" go on
    // to component(). Finding a dot also proves the text is not empty, so back() may be called.
    if (text.find('.') != std::string_view::npos && text.back() != '%') {
        const auto value = decimal(text);
        if (value && *value <= 1) {
            return std::clamp(*value, 0.0, 1.0);
        }
    }
    return component(text);
}

// Accepts neither a "0x" prefix nor a sign, and fails on values over 32 bits. The number of digits
// is left to the caller, who needs it to tell the colour forms apart.
std::optional<std::uint32_t> hexDigits(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The text inside "name(" ... ")" when `text` is such a call.
std::optional<std::string_view> callArguments(std::string_view text, std::string_view name) {
    // One character more than the name is compared, so the bracket must follow at once and "rgb"
    // does not match "rgba(". Only `text` is lowered; `name` must be given in lower case.
    const std::string lower = lowered(text.substr(0, name.size() + 1));
    if (lower.size() != name.size() + 1 || lower.compare(0, name.size(), name) != 0 ||
        lower.back() != '(') {
        return std::nullopt;
    }
    // The last bracket closes the call, which keeps nested calls such as a stop's rgba() inside.
    // For "rgb(1, 2, 3)" it stands at 11, and the 7 characters from 4 on are returned.
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || close < name.size() + 1) {
        return std::nullopt;
    }
    return text.substr(name.size() + 1, close - name.size() - 1);
}

// The colours of a qlineargradient's or qradialgradient's stops.
std::optional<std::vector<Rgba>> gradientStops(std::string_view text) {
    std::optional<std::string_view> inside = callArguments(text, "qlineargradient");
    if (!inside) {
        inside = callArguments(text, "qradialgradient");
    }
    if (!inside) {
        inside = callArguments(text, "qconicalgradient");
    }
    if (!inside) {
        return std::nullopt;
    }
    std::vector<Rgba> stops;
    for (std::string_view argument : arguments(*inside)) {
        // Coordinates and spread settings are passed over. A stop with rgba(...) arrives here
        // whole because arguments() does not split inside brackets.
        if (lowered(argument.substr(0, 5)) != "stop:") {
            continue;
        }
        argument = trimmed(argument.substr(5));
        // "0.5 #aabbcc": the position, then the colour.
        const std::size_t space = argument.find_first_of(" \t");
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        const auto colour = styleSheetColour(trimmed(argument.substr(space + 1)));
        if (!colour) {
            // One unreadable stop discards the whole gradient, since the remaining ones would hide
            // a colour the panel may show. backgroundOf() then meets the opening bracket in its
            // word loop and answers unknown.
            return std::nullopt;
        }
        stops.push_back(*colour);
    }
    if (stops.empty()) {
        return std::nullopt;
    }
    return stops;
}

// palette(role): the panel's Qt palette, which LXQt keeps light unless its
// user changed it. The roles a panel's background is drawn with.
std::optional<PanelBackground> paletteRole(std::string_view text) {
    const auto role = callArguments(text, "palette");
    if (!role) {
        return std::nullopt;
    }
    const std::string name = lowered(trimmed(*role));
    static constexpr std::array<std::string_view, 8> light = {
        "window",   "base",           "button",           "light",
        "midlight", "alternate-base", "highlighted-text", "bright-text"};
    static constexpr std::array<std::string_view, 6> dark = {"text", "window-text", "button-text",
                                                             "dark", "shadow",      "foreground"};
    if (std::find(light.begin(), light.end(), name) != light.end()) {
        return PanelBackground::light();
    }
    if (std::find(dark.begin(), dark.end(), name) != dark.end()) {
        return PanelBackground::dark();
    }
    // Differs from the empty result above: this is a palette call, only with a role not listed, so
    // backgroundOf() stops here and does not try other forms.
    return PanelBackground::unknown();
}

// The background a `background` or `background-color` value paints.
PanelBackground backgroundOf(std::string_view value) {
    value = trimmed(value);
    // Forms that span the whole value come first, because a gradient or "rgb(1, 2, 3)" contains
    // spaces at which the word loop below would cut it.
    if (const auto stops = gradientStops(value)) {
        return PanelBackground::ofEach(*stops);
    }
    if (auto palette = paletteRole(value)) {
        return *palette;
    }
    if (const auto colour = styleSheetColour(value)) {
        return PanelBackground::of(*colour);
    }
    // The `background` shorthand: its first word that is a colour.
    std::size_t start = 0;
    while (start < value.size()) {
        const std::size_t space = value.find_first_of(" \t", start);
        const std::string_view word =
            value.substr(start, space == std::string_view::npos ? value.npos : space - start);
        if (word.find('(') != std::string_view::npos) {
            return PanelBackground::unknown();  // an image, or a colour we do not split
        }
        if (const auto colour = styleSheetColour(word)) {
            return PanelBackground::of(*colour);
        }
        if (space == std::string_view::npos) {
            break;
        }
        // Two spaces in a row produce an empty word, which styleSheetColour() refuses, so the loop
        // just moves on.
        start = space + 1;
    }
    return PanelBackground::unknown();
}

std::string withoutComments(std::string_view text) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("/*", at);
        if (open == std::string_view::npos) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, open - at));
        const std::size_t close = text.find("*/", open + 2);
        if (close == std::string_view::npos) {
            break;
        }
        at = close + 2;
    }
    return result;
}

// Collapses runs of white space to one space.
std::string normalisedSelector(std::string_view selector) {
    std::string result;
    bool space = false;
    // A space is only noted here and written before the next visible character. A selector broken
    // over two lines thus becomes "LXQtPanel #BackgroundWidget", which lxqtPanelBackground()
    // compares exactly, case included.
    for (const char c : trimmed(selector)) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            space = true;
            continue;
        }
        if (space && !result.empty()) {
            result.push_back(' ');
        }
        space = false;
        result.push_back(c);
    }
    return result;
}

}  // namespace

// Walks the settings in order, since names and strings vary in length and no entry can be reached
// without reading those before it. An entry is a type byte, an unused byte, a 2-byte name length,
// the name padded to four, a 4-byte serial and the value. The result is a copy and does not depend
// on `data` staying alive.
std::optional<std::string> xsettingsString(std::string_view data, std::string_view name) {
    enum : std::uint32_t { integerType = 0, stringType = 1, colourType = 2 };
    XSettingsData reader(data);
    if (!reader.readOrder() || !reader.number(4)) {  // the serial
        return std::nullopt;
    }
    const auto count = reader.number(4);
    if (!count) {
        return std::nullopt;
    }
    // The count comes from the data itself; if it promises more entries than there are, the first
    // read past the end returns nothing.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = reader.number(1);
        const auto nameLength = reader.skip(1) ? reader.number(2) : std::nullopt;
        if (!type || !nameLength) {
            return std::nullopt;
        }
        const auto settingName = reader.bytes(*nameLength);
        if (!settingName || !reader.skipToFour() || !reader.number(4)) {  // last change
            return std::nullopt;
        }
        switch (*type) {
            case integerType:
                if (!reader.skip(4)) {
                    return std::nullopt;
                }
                break;
            // A colour is four 16-bit channels, hence 8 bytes. Neither this nor an integer is
            // compared by name, so an entry called `name` but of another type is passed over.
            case colourType:
                if (!reader.skip(8)) {
                    return std::nullopt;
                }
                break;
            case stringType: {
                const auto length = reader.number(4);
                const auto value = length ? reader.bytes(*length) : std::nullopt;
                // The string is padded to four bytes as well; without this skip the next entry
                // would be read from the wrong place.
                if (!value || !reader.skipToFour()) {
                    return std::nullopt;
                }
                if (*settingName == name) {
                    return std::string(*value);
                }
                break;
            }
            // The length of an unknown type's value is unknown too, so nothing after it can be
            // located.
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

PanelBackground gtkPanelBackground(std::string_view themeName, bool preferDark) {
    const std::string name = lowered(trimmed(themeName));
    // Themes whose panels are dark without saying so in their names.
    static constexpr std::array<std::string_view, 5> darkThemes = {
        "blackmate", "highcontrastinverse", "contrasthighinverse", "adwaita-dark", "yaru-dark"};
    // Themes with a light panel, and a dark variant where they have one.
    static constexpr std::array<std::string_view, 12> lightThemes = {
        "adwaita",     "default",       "highcontrast",     "raleigh",    "menta", "bluementa",
        "greenlaguna", "traditionalok", "traditionalgreen", "clearlooks", "yaru",  "emacs"};
    // A blank name is judged as the default theme. gtkDefaultTheme must itself not be blank, or
    // this call would never end.
    if (name.empty()) {
        return gtkPanelBackground(gtkDefaultTheme, preferDark);
    }
    bool namedDark = false;
    std::size_t from = 0;
    // Checks whole words, so "arc-dark" is dark but "arcdark" is not. For "arc-dark" the words end
    // at 3 and 8, and `from` becomes 9, past the size of 8, which ends the loop. With several such
    // words the last decides.
    while (from <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("-_ .", from), name.size());
        const std::string_view word(name.data() + from, end - from);
        if (word == "dark" || word == "darker" || word == "darkest") {
            namedDark = true;
        } else if (word == "light") {
            namedDark = false;
        }
        from = end + 1;
    }
    // A dark name settles it whatever `preferDark` says; that flag matters only for the light
    // themes below.
    if (namedDark || std::find(darkThemes.begin(), darkThemes.end(), name) != darkThemes.end()) {
        return PanelBackground::dark();
    }
    if (std::find(lightThemes.begin(), lightThemes.end(), name) != lightThemes.end()) {
        // A theme without a dark variant draws a dark-mode panel light; of
        // the known light themes only Adwaita and Yaru have one.
        const bool hasDarkVariant = name == "adwaita" || name == "yaru";
        return preferDark && hasDarkVariant ? PanelBackground::dark() : PanelBackground::light();
    }
    return PanelBackground::unknown();
}

std::optional<Rgba> styleSheetColour(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() == '#') {
        const std::string_view digits = text.substr(1);
        const auto value = hexDigits(digits);
        if (!value) {
            return std::nullopt;
        }
        switch (digits.size()) {
            case 3: {
                // Multiplying by 0x11 doubles a digit: 0xA becomes 0xAA, so "#abc" is read as
                // 0xAABBCC.
                const auto nibble = [&](int shift) { return ((*value >> shift) & 0xF) * 0x11; };
                return Rgba::fromHex((nibble(8) << 16) | (nibble(4) << 8) | nibble(0));
            }
            case 6:
                return Rgba::fromHex(*value);
            case 8:  // Qt's #AARRGGBB
                // "#80FF0000" is red with alpha 0x80 / 255, about 0.5. The alpha comes first here,
                // not last as in web CSS.
                return Rgba::fromHex(*value & 0xFFFFFF, ((*value >> 24) & 0xFF) / 255.0);
            default:
                return std::nullopt;
        }
    }
    // Both names take three or four parts, and three mean opaque. Once a name matches, a wrong
    // part count or an unreadable part ends the search with no colour.
    for (const std::string_view function : {std::string_view("rgba"), std::string_view("rgb")}) {
        const auto inside = callArguments(text, function);
        if (!inside) {
            continue;
        }
        const auto parts = arguments(*inside);
        if (parts.size() != 3 && parts.size() != 4) {
            return std::nullopt;
        }
        const auto r = component(parts[0]);
        const auto g = component(parts[1]);
        const auto b = component(parts[2]);
        const auto a = parts.size() == 4 ? alphaComponent(parts[3]) : std::optional<double>(1.0);
        if (!r || !g || !b || !a) {
            return std::nullopt;
        }
        return Rgba{*r, *g, *b, *a};
    }
    const std::string name = lowered(text);
    if (name == "black") {
        return Rgba::black();
    }
    if (name == "white") {
        return Rgba::white();
    }
    // Other colour names are not known here, so a caller must treat them as unreadable.
    return std::nullopt;
}

PanelBackground lxqtPanelBackground(std::string_view panelStyleSheet) {
    const std::string sheet = withoutComments(panelStyleSheet);
    PanelBackground background;
    std::size_t at = 0;
    while (at < sheet.size()) {
        const std::size_t open = sheet.find('{', at);
        // A missing opening bracket is passed on as npos, so one test below covers both an absent
        // rule and an unclosed one.
        const std::size_t close = open == std::string::npos ? open : sheet.find('}', open);
        if (close == std::string::npos) {
            break;
        }
        const std::string_view selectors(sheet.data() + at, open - at);
        const std::string_view body(sheet.data() + open + 1, close - open - 1);
        at = close + 1;
        bool forPanel = false;
        // A rule may list several selectors; one match is enough.
        for (const std::string_view selector : arguments(selectors)) {
            forPanel = forPanel || normalisedSelector(selector) == "LXQtPanel #BackgroundWidget";
        }
        if (!forPanel) {
            continue;
        }
        // The last declaration of the last rule wins, as in CSS.
        std::size_t from = 0;
        while (from < body.size()) {
            const std::size_t end = std::min(body.find(';', from), body.size());
            const std::string_view declaration = body.substr(from, end - from);
            // Moves on before the checks below; otherwise a declaration without a colon would be
            // examined forever.
            from = end + 1;
            // Cuts at the first colon only, because gradient values contain more of them, as in
            // "stop:0 #fff".
            const std::size_t colon = declaration.find(':');
            if (colon == std::string_view::npos) {
                continue;
            }
            const std::string property = lowered(trimmed(declaration.substr(0, colon)));
            if (property == "background" || property == "background-color") {
                // Overwrites even with an unknown result: "background: #fff; background:
                // url(a.png)" ends as unknown, not white.
                background = backgroundOf(declaration.substr(colon + 1));
            }
        }
    }
    return background;
}

PanelBackground plasmaPanelBackground(std::string_view plasmaStyle,
                                      std::optional<std::string_view> windowBackground) {
    const std::string style = lowered(trimmed(plasmaStyle));
    // These two styles bring their own colours, so `windowBackground` is not consulted for them.
    if (style == "breeze-dark") {
        return PanelBackground::of(Rgba::fromHex(0x31363B));
    }
    if (style == "breeze-light") {
        return PanelBackground::of(Rgba::fromHex(0xEFF0F1));
    }
    // Breeze's own window colour when the scheme says nothing.
    if (!windowBackground) {
        return PanelBackground::of(Rgba::fromHex(0xEFF0F1));
    }
    // "49,54,59" becomes about 0.19, 0.21 and 0.23. A fourth part is allowed but not used; the
    // panel is taken as opaque.
    const auto parts = arguments(*windowBackground);
    if (parts.size() != 3 && parts.size() != 4) {
        return PanelBackground::unknown();
    }
    std::array<double, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = component(parts[i]);
        if (!value) {
            return PanelBackground::unknown();
        }
        rgb[i] = *value;
    }
    return PanelBackground::of(Rgba{rgb[0], rgb[1], rgb[2], 1});
}

std::optional<std::string> cascadedValue(const std::vector<std::string>& files,
                                         std::string_view group, std::string_view key) {
    // The order of `files` is their priority: the first that has the key wins, and later ones are
    // not asked.
    for (const std::string& file : files) {
        if (auto found = IniFile::value(file, group, key)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<Rgba> qsettingsColour(std::string_view written) {
    constexpr std::string_view variant = "@Variant(";
    // back() is reached only when the prefix matched, so `written` is not empty there. Anything
    // but a variant is read as a plain colour string.
    if (written.substr(0, variant.size()) != variant || written.back() != ')') {
        return styleSheetColour(IniFile::qsettingsString(written));
    }
    const std::string data = IniFile::qsettingsBytes(
        written.substr(variant.size(), written.size() - variant.size() - 1));
    // QVariant in QDataStream 4.0: the type (67, QColor), then the colour's
    // spec (1, RGB) and five 16-bit words: alpha, red, green, blue, padding.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    const auto word = [&](std::size_t i) { return (byte(i) << 8 | byte(i + 1)) / 65535.0; };
    // The two lambdas do not check bounds, so the size test must come first. The 15 bytes are four
    // of type, one of spec and ten of words, which puts alpha at 5, red at 7, green at 9 and blue
    // at 11.
    if (data.size() < 4 + 1 + 10 || byte(0) != 0 || byte(1) != 0 || byte(2) != 0 || byte(3) != 67 ||
        byte(4) != 1) {
        return std::nullopt;
    }
    return Rgba{word(7), word(9), word(11), word(5)};
}

// The first panel that holds a tray decides, and later ones are not looked at. No value means that
// no such panel was found or that its colour is absent or unreadable; unknown means that it has a
// background image, whose colours are not read.
std::optional<PanelBackground> lxqtPanelOwnBackground(std::string_view panelConf) {
    const auto panels = IniFile::value(panelConf, "General", "panels");
    if (!panels) {
        return std::nullopt;
    }
    for (const std::string& panel : IniFile::qsettingsList(*panels)) {
        bool holdsTray = false;
        // `plugins` names further groups of the same configuration, and each group's `type` tells
        // what the plugin is.
        for (const std::string& plugin :
             IniFile::qsettingsList(IniFile::value(panelConf, panel, "plugins").value_or(""))) {
            const std::string type =
                IniFile::qsettingsString(IniFile::value(panelConf, plugin, "type").value_or(""));
            holdsTray = holdsTray || type == "statusnotifier" || type == "tray";
        }
        if (!holdsTray) {
            continue;
        }
        const auto image = IniFile::value(panelConf, panel, "background-image");
        if (image && !IniFile::qsettingsString(*image).empty()) {
            return PanelBackground::unknown();
        }
        const auto colour = IniFile::value(panelConf, panel, "background-color");
        auto rgba = colour ? qsettingsColour(*colour) : std::nullopt;
        if (!rgba) {
            return std::nullopt;
        }
        // Stays at 100 when the entry is absent or not a whole number; "150" is clamped to 100.
        int opacity = 100;
        if (const auto written = IniFile::value(panelConf, panel, "opacity")) {
            const std::string text = IniFile::qsettingsString(*written);
            int parsed = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), parsed);
            if (error == std::errc() && end == text.data() + text.size()) {
                opacity = std::clamp(parsed, 0, 100);
            }
        }
        // Replaces whatever alpha the colour carried. An opacity of 80 gives 0.8, and of() then
        // returns two colours, one over black and one over white.
        rgba->alpha = opacity / 100.0;
        return PanelBackground::of(*rgba);
    }
    return std::nullopt;
}

GtkThemeChoice gtkThemeOfVariable(std::string_view value) {
    value = trimmed(value);
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        return {std::string(value), false};
    }
    // "Adwaita:dark" gives "Adwaita" and true; any other variant after the colon gives false.
    return {std::string(value.substr(0, colon)), lowered(value.substr(colon + 1)) == "dark"};
}

// The first source that applies wins, and its label is returned beside the choice. For the
// manager's theme the dark flag is false, so only the theme's name can make that panel dark.
GtkThemeResolution resolvedGtkTheme(const GtkThemeSources& sources) {
    if (sources.trayVariable && !sources.trayVariable->empty()) {
        return {gtkThemeOfVariable(*sources.trayVariable), "the tray's GTK_THEME"};
    }
    if (sources.managerTheme) {
        return {{*sources.managerTheme, false}, "XSETTINGS"};
    }
    // The own variable stands in only when the tray's is absent. One that is present but empty
    // also blocks it, and the choice falls to the settings file or the default.
    if (!sources.trayVariable && !sources.ownVariable.empty()) {
        return {gtkThemeOfVariable(sources.ownVariable), "GTK_THEME"};
    }
    if (sources.settingsTheme) {
        return {{*sources.settingsTheme, sources.settingsPreferDark}, "GTK's settings.ini"};
    }
    return {{std::string(gtkDefaultTheme), false}, "GTK's default"};
}

}  // namespace quillmere::PanelPalette
