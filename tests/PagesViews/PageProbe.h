#pragma once

#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Desktop/Qt/PageCard.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "tests/SupportQt/HeardAccessibility.h"

namespace quillmere::testing {

// What a person (or a screen reader) finds on a page: the titles of its
// shown cards, its shown text lines and the names of its shown elements.
// Hidden widgets are left out: a live page keeps blocks it does not show.
struct PageProbe {
    const QWidget* root;

    template <class Widget>
    std::vector<Widget*> shown() const {
        std::vector<Widget*> out;
        for (auto* widget : root->findChildren<Widget*>()) {
            if (widget->isVisibleTo(root)) {
                out.push_back(widget);
            }
        }
        return out;
    }
    std::vector<std::string> cardTitles() const {
        std::vector<std::string> out;
        for (auto* card : shown<PageCard>()) {
            out.push_back(card->accessibleName().toStdString());
        }
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto* line : shown<TextLine>()) {
            out.push_back(line->text());
        }
        return out;
    }
    // The names a screen reader reads for the shown elements ("User, 29%").
    std::vector<std::string> spoken() const {
        std::vector<std::string> out;
        for (auto* widget : shown<QWidget>()) {
            if (const QString name = spokenName(widget); !name.isEmpty()) {
                out.push_back(name.toStdString());
            }
        }
        return out;
    }
    static bool holds(const std::vector<std::string>& all, const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool hasCard(const std::string& title) const { return holds(cardTitles(), title); }
    bool hasText(const std::string& text) const { return holds(texts(), text); }
    bool says(const std::string& text) const { return holds(spoken(), text); }
};

}  // namespace quillmere::testing
