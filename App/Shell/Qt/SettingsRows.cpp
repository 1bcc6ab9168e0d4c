/*
 * Builds the small widgets that forms are put together from. The caption and body labels both come
 * from plainLabel, so format, wrapping, font and tone are set in one place, and labelled and
 * ProblemLine build on body in turn. SymbolIcon stores a symbol name and a colour and draws them
 * when Qt asks for a paint, so changing it means storing new values and asking for a repaint.
 */
#include "App/Shell/Qt/SettingsRows.h"

#include <QHBoxLayout>
#include <QPainter>

#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

QLabel* plainLabel(const std::string& text, const QFont& font, PopoverText::Tone tone,
                   QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // Without this Qt would guess the format, and a text that looks like markup would be rendered
    // instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    PopoverText::setTone(*label, tone);
    return label;
}

}  // namespace

QLabel* SettingsRows::caption(const std::string& text, QWidget* parent) {
    return plainLabel(text, Theme::Typography::caption(), PopoverText::Tone::secondary, parent);
}

QLabel* SettingsRows::body(const std::string& text, QWidget* parent, bool secondary) {
    return plainLabel(text, Theme::Typography::body(),
                      secondary ? PopoverText::Tone::secondary : PopoverText::Tone::primary, parent);
}

QWidget* SettingsRows::labelled(const std::string& label, QWidget* content, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel* name = body(label, row);
    // Undoes the wrapping that body turns on, so the name stays on one line and the stretch takes
    // the slack.
    name->setWordWrap(false);
    layout->addWidget(name);
    layout->addStretch(1);
    // The row now owns the widget and deletes it with itself.
    content->setParent(row);
    layout->addWidget(content);
    return row;
}

SymbolIcon::SymbolIcon(std::string name, DynamicColor color, int side, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(std::move(color)) {
    setFixedSize(side, side);
    setAccessibleName(QString());
}

void SymbolIcon::set(std::string name, DynamicColor color) {
    name_ = std::move(name);
    color_ = std::move(color);
    update();
}

void SymbolIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel stays free at the edges: a side of 16 leaves 14 by 14 for the symbol.
    SymbolImages::paint(p, name_, QRectF(rect()).adjusted(1, 1, -1, -1), toQColor(color_));
}

ProblemLine::ProblemLine(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const int side = PopoverText::lineHeight(Theme::Typography::body());
    layout->addWidget(
        new SymbolIcon("exclamationmark.circle",
                       PopoverText::dynamicColor(PopoverText::Tone::secondary), side, this),
        0, Qt::AlignTop);
    label_ = SettingsRows::body({}, this, true);
    layout->addWidget(label_, 1);
    hide();
}

void ProblemLine::setMessage(const std::optional<std::string>& message) {
    // A present but empty message still shows the symbol; nullopt is what hides the line.
    label_->setText(message ? QString::fromStdString(*message) : QString());
    setVisible(message.has_value());
}

}  // namespace quillmere
