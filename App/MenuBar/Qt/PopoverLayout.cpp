#include "App/MenuBar/Qt/PopoverLayout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/MenuBar/Qt/PopoverDivider.h"
#include "App/MenuBar/Qt/PopoverHeader.h"
#include "App/Models/PopoverBlocks.h"
#include "App/SharedViews/Qt/CardBackground.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

QIcon symbolIcon(std::string_view name, double size) {
    return SymbolImages::icon(name, size, PopoverText::dynamicColor(PopoverText::Tone::primary));
}

}  // namespace

PopoverLayout::PopoverLayout(Content content, QWidget* parent) : QWidget(parent) {
    setFixedWidth(static_cast<int>(Theme::Layout::popoverWidth));
    setAccessibleName(PopoverText::text(content.title));
    auto* stack = new QVBoxLayout(this);
    const int padding = static_cast<int>(Theme::Space::l);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(static_cast<int>(Theme::Space::m));

    PopoverHeader::Content header{content.title,  content.hero,       content.heroCaption,
                                  content.status, content.statusText, std::nullopt,
                                  std::nullopt};
    if (content.metric) {
        const Theme::ChartPalette palette = viewEnvironment(parent).chartPalette;
        header.symbol = std::string(PopoverBlocks::headerSymbol(*content.metric));
        header.hue = Theme::hue(palette, *content.metric);
    }
    stack->addWidget(new PopoverHeader(std::move(header)));

    if (content.notice) {
        stack->addWidget(content.notice.release());
    }

    auto* card = new CardBackground(Theme::Radius::inner);
    card->setObjectName(QStringLiteral("card"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardStack = new QVBoxLayout(card);
    const int cardPadding = static_cast<int>(Theme::Space::m);
    cardStack->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardStack->setSpacing(static_cast<int>(Theme::Space::m));
    const bool available = !content.unavailableReason.has_value();
    if (!available) {
        cardStack->addWidget(new UnavailableNotice(*content.unavailableReason));
    } else {
        if (content.chart) {
            content.chart->setFixedHeight(static_cast<int>(Theme::Chart::popoverHeight));
            cardStack->addWidget(content.chart.release());
        }
        if (content.stats) {
            cardStack->addWidget(content.stats.release(), 0, Qt::AlignLeft);
        }
    }
    stack->addWidget(card);

    if (available && content.list) {
        stack->addWidget(content.list.release());
    }

    stack->addWidget(new PopoverDivider);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    openWindow_ = new QPushButton(PopoverText::text(std::string(PopoverBlocks::openInWindowTitle)));
    openWindow_->setObjectName(QStringLiteral("openInWindow"));
    QFont small = openWindow_->font();
    small.setPixelSize(Theme::Typography::Size::small);
    openWindow_->setFont(small);
    openWindow_->setIcon(
        symbolIcon(PopoverBlocks::openInWindowSymbol, Theme::Typography::Size::small));
    openWindow_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openWindow_->setToolTip(PopoverText::text(std::string(PopoverBlocks::openInWindowHelp)));
    if (content.onOpenWindow) {
        QObject::connect(openWindow_, &QPushButton::clicked, openWindow_,
                         [action = std::move(content.onOpenWindow)] { action(); });
    }
    footer->addWidget(openWindow_);
    stack->addLayout(footer);
}

}  // namespace quillmere
