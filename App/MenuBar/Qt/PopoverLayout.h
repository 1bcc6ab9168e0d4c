#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/DisplayValue.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/ThemeMetric.h"

class QPushButton;

namespace quillmere {

// The frame every menu-bar popover shares, 340 points wide: the header, a
// slot for the insight notice, a card with the live chart (72 points high)
// and the stats, or the reason the module has no data in their place; the
// list when there is data; a divider and the "Open in Window" button.
class PopoverLayout final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::string title;
        DisplayValue hero;
        std::optional<std::string> heroCaption;
        std::optional<StatusLevel> status;
        std::optional<std::string> statusText;
        std::optional<std::string> unavailableReason;  // replaces chart, stats and list
        std::optional<Theme::Metric> metric;           // header symbol and hue
        std::function<void()> onOpenWindow;
        // The slots; any may be left empty.
        std::unique_ptr<QWidget> notice;
        std::unique_ptr<QWidget> chart;
        std::unique_ptr<QWidget> stats;
        std::unique_ptr<QWidget> list;
    };

    // The header's hue comes from the chart palette of the view environment
    // of `parent` (the default palette without one).
    explicit PopoverLayout(Content content, QWidget* parent = nullptr);

    QPushButton* openWindowButton() const { return openWindow_; }

private:
    QPushButton* openWindow_ = nullptr;
};

}  // namespace quillmere
