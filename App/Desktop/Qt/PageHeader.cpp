#include "App/Desktop/Qt/PageHeader.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "App/Desktop/PageLayout.h"
#include "App/MenuBar/Qt/PopoverText.h"
#include "App/MenuBar/Qt/StatusBadge.h"
#include "App/MenuBar/Qt/TextLine.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

// The header's symbol at the title size, in its hue.
class HeaderSymbol final : public QWidget {
public:
    HeaderSymbol(std::string name, std::optional<DynamicColor> hue, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), hue_(std::move(hue)) {
        const int side = Theme::Typography::Size::title3 + 5;
        const double drawn = SymbolImages::width(name_, side).value_or(side);
        setFixedSize(static_cast<int>(std::max(PageLayout::headerSymbolMinimumWidth, std::ceil(drawn))),
                     side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Appearance appearance = ApplicationAppearance::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = hue_ ? toQColor(*hue_, appearance)
                                  : PopoverText::color(PopoverText::Tone::secondary, appearance);
        SymbolImages::paint(p, name_, QRectF(rect()), color, SymbolWeight::semibold);
    }

private:
    std::string name_;
    std::optional<DynamicColor> hue_;
};

}  // namespace

PageHeader::PageHeader(Content content, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(PageLayout::headerSpacing));

    auto* identity = new QHBoxLayout;
    identity->setSpacing(static_cast<int>(PageLayout::headerIdentitySpacing));
    if (content.symbol) {
        identity->addWidget(new HeaderSymbol(*content.symbol, content.hue, this), 0, Qt::AlignVCenter);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(static_cast<int>(PageLayout::headerTitleSpacing));
    auto* title = new TextLine(content.title, Theme::Typography::title(), PopoverText::Tone::primary, this);
    title->setAccessibleName(QString::fromStdString(content.title));
    titles->addWidget(title);
    if (content.subtitle) {
        titles->addWidget(new TextLine(*content.subtitle,
                                       PopoverText::monospacedDigits(Theme::Typography::caption()),
                                       PopoverText::Tone::secondary, this));
    }
    identity->addLayout(titles);
    row->addLayout(identity);
    row->addSpacing(static_cast<int>(PageLayout::headerSpacerMinimum));
    row->addStretch(1);
    if (content.status) {
        row->addWidget(new StatusBadge(*content.status, content.statusText, this), 0, Qt::AlignVCenter);
    }
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

}  // namespace quillmere
