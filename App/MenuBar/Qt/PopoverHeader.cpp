/*
 * Builds the label, value, caption and badge once and refreshes them in place with new content.
 * The constructor lays them out and then goes through setContent(), which is also the path of
 * later readings, so visibility and the accessible name are settled in one place. title_ and
 * symbol_ remember what the label was made from, and a difference there is what replaces it.
 */
#include "App/MenuBar/Qt/PopoverHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "App/Models/PopoverBlocks.h"
#include "App/Models/SpokenText.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/StatusBadge.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

PopoverHeader::PopoverHeader(Content content, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    stack_ = new QVBoxLayout;
    stack_->setSpacing(static_cast<int>(Theme::Space::xs));
    row->addLayout(stack_, 1);
    title_ = content.title;
    symbol_ = content.symbol;
    label_ = new ModuleLabel(content.title, content.symbol, content.hue);
    stack_->addWidget(label_);
    hero_ = new HeroValue(content.hero, HeroValue::Size::hero);
    stack_->addWidget(hero_);
    // The caption and the badge are kept while absent, hidden: they take no
    // room then, and come back without a new widget.
    caption_ = new TextLine(content.caption.value_or(std::string()),
                            PopoverText::monospacedDigits(Theme::Typography::caption()),
                            PopoverText::Tone::secondary);
    caption_->setObjectName(QStringLiteral("caption"));
    stack_->addWidget(caption_);
    row->addSpacing(static_cast<int>(Theme::Space::s));
    badge_ = new StatusBadge(content.status.value_or(StatusLevel::normal), content.statusText);
    row->addWidget(badge_, 0, Qt::AlignTop | Qt::AlignRight);
    // Title and symbol already match here, so the label just made stays; the call hides an absent
    // caption or badge and sets the accessible name.
    setContent(std::move(content));
}

void PopoverHeader::setContent(Content content) {
    if (content.title != title_ || content.symbol != symbol_) {
        auto* label = new ModuleLabel(content.title, content.symbol, content.hue);
        // replaceWidget() hands the old layout item to us to delete but leaves the old label
        // alive, so that is deleted separately.
        delete stack_->replaceWidget(label_, label);
        delete label_;
        label_ = label;
        title_ = content.title;
        symbol_ = content.symbol;
    }
    hero_->setValue(content.hero);
    std::vector<std::string> spoken{content.title, content.hero.text()};
    if (content.caption) {
        caption_->setText(*content.caption);
        spoken.push_back(*content.caption);
    }
    // isVisibleTo() tells whether the caption itself is hidden even while the popover is closed,
    // when isVisible() would be false either way.
    if (caption_->isVisibleTo(this) != content.caption.has_value()) {
        caption_->setVisible(content.caption.has_value());
    }
    if (content.status) {
        badge_->setStatus(*content.status, content.statusText);
        spoken.push_back(PopoverBlocks::statusBadgeText(*content.status, content.statusText));
    }
    if (badge_->isVisibleTo(this) != content.status.has_value()) {
        badge_->setVisible(content.status.has_value());
    }
    // Joined in reading order; an absent caption or status adds no part.
    const QString name = PopoverText::text(joinSpoken(spoken));
    if (name != accessibleName()) {
        setAccessibleName(name);
    }
}

}  // namespace quillmere
