/*
 * Lays out a short note as a symbol, wrapping words and, when there is something to do, a button.
 * The symbol and words sit in an inner row that takes the spare width, which leaves the button at
 * the trailing edge. Everything is built in the constructor, and Footnote only fixes the
 * arguments.
 */
#include "App/Desktop/Qt/InlineNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "App/Desktop/ModulePageLayout.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

class NoticeSymbol final : public QWidget {
public:
    NoticeSymbol(std::string name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        // The side is one line of the caption font, the font of the words, so the top-aligned
        // symbol sits beside their first line however far they wrap.
        const int side = PopoverText::lineHeight(Theme::Typography::caption());
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolImages::paint(p, name_, QRectF(rect()).adjusted(1, 1, -1, -1),
                            PopoverText::color(PopoverText::Tone::secondary));
    }

private:
    std::string name_;
};

}  // namespace

InlineNotice::InlineNotice(std::string text, std::string symbol, std::optional<std::string> actionTitle,
                           std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(ModulePageLayout::inlineNoticeSpacing));
    auto* label = new QHBoxLayout;
    label->setSpacing(4);
    label->addWidget(new NoticeSymbol(std::move(symbol), this), 0, Qt::AlignTop);
    auto* words = new QLabel(PopoverText::text(text), this);
    // Without this, QLabel guesses the format and could render text that looks like markup as rich
    // text.
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    words->setFont(Theme::Typography::caption());
    words->setMaximumWidth(static_cast<int>(ModulePageLayout::inlineNoticeMaximumTextWidth));
    PopoverText::setTone(*words, PopoverText::Tone::secondary);
    label->addWidget(words, 1);
    label->addStretch(0);  // past its widest, the text stays at the leading edge
    row->addLayout(label, 1);
    // This must come before the action is moved into the lambda below, as a moved-from function
    // can no longer be tested. The title is dereferenced inside, so the check has to fail when
    // there is none.
    if (ModulePageLayout::inlineNoticeHasButton(actionTitle.has_value(), static_cast<bool>(action))) {
        button_ = new QPushButton(PopoverText::text(*actionTitle), this);
        QFont small = button_->font();
        small.setPixelSize(Theme::Typography::Size::small);
        button_->setFont(small);
        connect(button_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(button_, 0, Qt::AlignTop);
    }
}

Footnote::Footnote(std::string text, QWidget* parent)
    : InlineNotice(std::move(text), "info.circle", std::nullopt, {}, parent) {}

}  // namespace quillmere
