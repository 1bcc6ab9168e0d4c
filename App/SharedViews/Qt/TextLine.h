#pragma once

#include <QFont>
#include <QWidget>

#include <string>

#include "App/SharedViews/Qt/PopoverText.h"

namespace quillmere {

// One line of ready text in a font and tone, shortened with an ellipsis
// (at the end, or in the middle for names) when it does not fit. The text is
// painted as it is: nothing in it is markup.
class TextLine : public QWidget {
    Q_OBJECT

public:
    TextLine(std::string text, QFont font, PopoverText::Tone tone, QWidget* parent = nullptr);

    void setElideMode(Qt::TextElideMode mode) { elide_ = mode; }
    // Repaints only when the text or tone differs; asks its layout again only
    // when the new text is wider or narrower.
    void setText(std::string text);
    void setTone(PopoverText::Tone tone);
    const std::string& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    QFont font_;
    PopoverText::Tone tone_;
    Qt::TextElideMode elide_ = Qt::ElideRight;
};

}  // namespace quillmere
