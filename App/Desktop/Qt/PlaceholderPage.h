#pragma once

#include <QWidget>

#include "App/Desktop/DesktopSection.h"

namespace quillmere {

// What a section shows when it has nothing to show: its symbol, its title
// (always the section's own, never the "Power" variant) and "Coming in a
// later version of Quillmere.", centred. No actions.
class PlaceholderPage final : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderPage(DesktopSection section, QWidget* parent = nullptr);

    DesktopSection section() const { return section_; }

    static constexpr const char* description = "Coming in a later version of Quillmere.";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesktopSection section_;
};

}  // namespace quillmere
