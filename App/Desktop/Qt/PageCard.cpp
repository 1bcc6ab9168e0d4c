/*
 * Puts content on a padded card surface, under a title row when there is a title or an accessory.
 * The widgets nest as card, surface, then a vertical stack, so the padding lies inside the painted
 * background. Everything is arranged once in the constructor, and the layouts make the given
 * content and accessory children of the surface.
 */
#include "App/Desktop/Qt/PageCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/PageLayout.h"
#include "App/SharedViews/Qt/CardBackground.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

PageCard::PageCard(std::optional<std::string> title, QWidget* content, QWidget* accessory,
                   QWidget* parent)
    : QWidget(parent) {
    // Padding and spacing are read once, from the parent's environment, so the parent passed in
    // decides the density even if the card is moved elsewhere later.
    const auto density = viewEnvironment(parent).density;
    const int padding = static_cast<int>(Theme::padding(density));
    auto* surface = new CardBackground(Theme::Radius::tile, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface);
    auto* stack = new QVBoxLayout(surface);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(static_cast<int>(Theme::stackSpacing(density)));
    hasTitleRow_ = PageLayout::cardHasTitleRow(title.has_value(), accessory != nullptr);
    if (hasTitleRow_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(static_cast<int>(PageLayout::cardTitleRowSpacing));
        if (title) {
            row->addWidget(new TextLine(*title, Theme::Typography::headline(),
                                        PopoverText::Tone::primary, surface),
                           0, Qt::AlignBaseline);
        }
        // Added even without a title, so a lone accessory still stands at the trailing edge.
        row->addStretch(1);
        if (accessory) {
            row->addWidget(accessory, 0, Qt::AlignVCenter);
        }
        stack->addLayout(row);
    }
    if (content) {
        stack->addWidget(content);
    }
    // A card taller than its content (beside a taller card) keeps the content
    // at its top.
    stack->addStretch(1);
    // The title doubles as the name for assistive tools; an untitled card gets an empty one.
    setAccessibleName(QString::fromStdString(title.value_or("")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace quillmere
