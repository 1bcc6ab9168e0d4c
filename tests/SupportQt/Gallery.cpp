/*
 * Collects named gallery entries and at most one appearance handler in a process-wide registry,
 * filled by constructing registration objects. Readers get a sorted copy of the entries, and
 * applyAppearance() uses the registered handler or else falls back to the Fusion style with a
 * plain palette.
 */
#include "tests/SupportQt/Gallery.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace quillmere::gallery {
namespace {

struct Registry {
    std::vector<Entry> entries;
    ApplyAppearance apply;
};

// The function-local static is built on first use, so registration objects with static lifetime in
// other source files can reach it whatever order they are initialised in.
Registry& registry() {
    static Registry instance;
    return instance;
}

bool isFileNamePart(std::string_view text) {
    // Plain ASCII ranges keep the outcome independent of the C locale; "cpu-ring_2" passes, while
    // an empty name, a space or a slash fails.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// A neutral stand-in until the design system brings its own tables.
QPalette plainPalette(Appearance appearance) {
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    // The palette is held by value, so it outlives the style deleted next.
    QPalette palette = fusion->standardPalette();
    delete fusion;
    if (appearance == Appearance::light) {
        return palette;
    }
    const QColor window(0x1e, 0x1e, 0x1e);
    const QColor base(0x28, 0x28, 0x28);
    const QColor text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, base);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // These must follow the general calls above: setColor() without a group writes all groups, and
    // would overwrite the disabled colours.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x6e, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x6e, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6e, 0x6e, 0x73));
    return palette;
}

}  // namespace

std::string_view name(Appearance appearance) {
    return appearance == Appearance::dark ? "dark" : "light";
}

Registration::Registration(std::string area, std::string name, MakeSubject make) {
    // Checked before anything is moved or stored, so a refused entry leaves the registry unchanged
    // and its names intact for the message.
    if (!isFileNamePart(area) || !isFileNamePart(name)) {
        throw std::invalid_argument("Gallery entry names hold letters, digits, '-' and '_': " +
                                    area + "/" + name);
    }
    registry().entries.push_back({std::move(area), std::move(name), std::move(make)});
}

AppearanceRegistration::AppearanceRegistration(ApplyAppearance apply) {
    // A second handler is refused rather than replacing the first, so the outcome can't depend on
    // registration order.
    if (registry().apply) {
        throw std::logic_error("The gallery has an appearance handler already");
    }
    registry().apply = std::move(apply);
}

std::vector<Entry> entries() {
    // Sorting a copy leaves the registry in registration order.
    auto result = registry().entries;
    std::stable_sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) {
        // Area decides first, then name: ("a", "z") comes before ("b", "a"). Entries equal in both
        // are kept, in the order they were registered.
        return std::tie(a.area, a.name) < std::tie(b.area, b.name);
    });
    return result;
}

void applyAppearance(Appearance appearance) {
    if (registry().apply) {
        // A registered handler takes over completely; neither the Fusion style nor the plain
        // palette is applied.
        registry().apply(appearance);
        return;
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(plainPalette(appearance));
}

}  // namespace quillmere::gallery
