#pragma once

#include <QLabel>
#include <QWidget>

#include <optional>
#include <string>

#include "DesignSystem/DynamicColor.h"

class QHBoxLayout;

namespace quillmere {

// The small pieces the settings page and the welcome window build their
// forms from. Every text is plain text.
namespace SettingsRows {

// A note under a control: caption font, secondary colour, wrapping.
QLabel* caption(const std::string& text, QWidget* parent);

// A wrapping label in the body font and the given tone's colour.
QLabel* body(const std::string& text, QWidget* parent, bool secondary = false);

// A label on the left and a widget on the right of one row.
QWidget* labelled(const std::string& label, QWidget* content, QWidget* parent);

}  // namespace SettingsRows

// A symbol drawn in a colour, one caption line high (or `side` points).
class SymbolIcon final : public QWidget {
    Q_OBJECT

public:
    SymbolIcon(std::string name, DynamicColor color, int side, QWidget* parent = nullptr);
    void set(std::string name, DynamicColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    DynamicColor color_;  // resolved at each paint, so it follows the appearance
};

// A message after the "exclamationmark.circle" symbol in the secondary
// colour; hidden while there is no message.
class ProblemLine final : public QWidget {
    Q_OBJECT

public:
    explicit ProblemLine(QWidget* parent = nullptr);
    void setMessage(const std::optional<std::string>& message);
    QString text() const { return label_->text(); }

private:
    QLabel* label_;
};

}  // namespace quillmere
