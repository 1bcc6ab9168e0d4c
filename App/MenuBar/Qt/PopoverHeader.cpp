#include "App/MenuBar/Qt/PopoverHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Models/PopoverBlocks.h"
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

    auto* stack = new QVBoxLayout;
    stack->setSpacing(static_cast<int>(Theme::Space::xs));
    stack->addWidget(new ModuleLabel(content.title, content.symbol, content.hue));
    stack->addWidget(new HeroValue(content.hero, HeroValue::Size::hero));
    std::string spoken = content.title + ", " + content.hero.text();
    if (content.caption) {
        auto* caption = new TextLine(*content.caption,
                                     PopoverText::monospacedDigits(Theme::Typography::caption()),
                                     PopoverText::Tone::secondary);
        caption->setObjectName(QStringLiteral("caption"));
        stack->addWidget(caption);
        spoken += ", " + *content.caption;
    }
    row->addLayout(stack, 1);
    row->addSpacing(static_cast<int>(Theme::Space::s));
    if (content.status) {
        row->addWidget(new StatusBadge(*content.status, content.statusText), 0,
                       Qt::AlignTop | Qt::AlignRight);
        spoken += ", " + PopoverBlocks::statusBadgeText(*content.status, content.statusText);
    }
    setAccessibleName(PopoverText::text(spoken));
}

}  // namespace quillmere
