#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

// One entry of a status item's quick menu, as the status bar controller
// describes it. A host turns it into its own menu (a dbusmenu layout, a
// QMenu); the description knows nothing of either.
struct TrayMenuEntry {
    enum class Kind { action, separator, submenu };

    Kind kind = Kind::action;
    // Stable within one menu ("pause", "modules.cpu", "style.twoLine"); hosts
    // may map it to their own numeric ids. Separators may leave it empty.
    std::string id;
    // Plain text; hosts show it as is, never as markup.
    std::string title;
    // Whether the entry shows a check mark; none for an entry that is no toggle.
    std::optional<bool> checked;
    bool enabled = true;
    bool visible = true;
    // System symbol shown beside the title ("exclamationmark.triangle") and
    // the sentence spoken for it ("Warning").
    std::optional<std::string> symbol;
    std::string symbolDescription;
    // The key that triggers the entry with Ctrl held ("," or "q"); empty for
    // none.
    std::string keyEquivalent;
    // The entries of a submenu, in order.
    std::vector<TrayMenuEntry> children;
    // What choosing the entry does. Actions hold their owners weakly, so one
    // that outlives its owner does nothing.
    std::function<void()> action;

    static TrayMenuEntry separator() {
        TrayMenuEntry entry;
        entry.kind = Kind::separator;
        return entry;
    }
};

// A whole quick menu: the top-level entries in order.
struct TrayMenu {
    std::vector<TrayMenuEntry> entries;

    // The entry with `id`, searched depth first through the submenus; none
    // when no entry has it.
    const TrayMenuEntry* find(std::string_view id) const { return find(entries, id); }
    TrayMenuEntry* find(std::string_view id) {
        return const_cast<TrayMenuEntry*>(find(std::as_const(entries), id));
    }

    // Runs the action of the entry with `id` when it exists, is enabled and
    // visible and has an action; returns whether it ran. What a host calls
    // when the user picks an entry.
    bool activate(std::string_view id) const {
        const TrayMenuEntry* entry = find(id);
        if (entry == nullptr || entry->kind != TrayMenuEntry::Kind::action || !entry->enabled ||
            !entry->visible || !entry->action) {
            return false;
        }
        // Copied first: the action may rebuild the menu that holds it.
        auto action = entry->action;
        action();
        return true;
    }

private:
    static const TrayMenuEntry* find(const std::vector<TrayMenuEntry>& list, std::string_view id) {
        for (const auto& entry : list) {
            if (!entry.id.empty() && entry.id == id) {
                return &entry;
            }
            if (const TrayMenuEntry* inner = find(entry.children, id)) {
                return inner;
            }
        }
        return nullptr;
    }
};

}  // namespace quillmere
