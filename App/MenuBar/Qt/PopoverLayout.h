#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/DisplayValue.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/ThemeMetric.h"

class QPushButton;
class QVBoxLayout;

namespace quillmere {

class PopoverHeader;
class TopList;
class UnavailableNotice;

// The frame every menu-bar popover shares, 340 points wide: the header, a
// slot for the insight notice, a card with the live chart (72 points high)
// and the stats, or the reason the module has no data in their place; the
// list when there is data; a divider and the "Open in Window" button.
//
// The frame lives as long as its popover: each reading sets its figures and
// replaces only a slot whose content changed shape, so the widgets that
// stay keep the keyboard focus, the pointer's hover and a press.
class PopoverLayout final : public QWidget {
    Q_OBJECT

public:
    // What the header says.
    struct Heading {
        std::string title;
        DisplayValue hero;
        std::optional<std::string> heroCaption;
        std::optional<StatusLevel> status;
        std::optional<std::string> statusText;
        std::optional<Theme::Metric> metric;  // header symbol and hue
    };
    struct Content {
        Heading heading;
        std::optional<std::string> unavailableReason;  // replaces chart, stats and list
        std::function<void()> onOpenWindow;
        // The slots; any may be left empty.
        std::unique_ptr<QWidget> notice;
        std::unique_ptr<QWidget> chart;
        std::unique_ptr<QWidget> stats;
        std::unique_ptr<TopList> list;
    };

    // The header's hue comes from the chart palette of the view environment
    // of `parent` (the default palette without one).
    explicit PopoverLayout(Content content, QWidget* parent = nullptr);

    void setHeading(const Heading& heading);
    // With a reason, the card shows it and the chart, the stats and the list
    // step aside (kept for when data comes back); without, they return.
    void setUnavailableReason(const std::optional<std::string>& reason);
    // Each replaces what its slot held (nothing empties it); a slot that
    // held the keyboard focus hands it to what replaces it, else to the next
    // control.
    void setNotice(std::unique_ptr<QWidget> notice);
    void setStats(std::unique_ptr<QWidget> stats);
    void setList(std::unique_ptr<TopList> list);

    PopoverHeader* header() const { return header_; }
    QWidget* notice() const { return notice_; }
    QWidget* stats() const { return stats_; }
    TopList* list() const { return list_; }
    QPushButton* openWindowButton() const { return openWindow_; }

    // The controls Tab reaches, in the order shown: the notice, the list
    // (its row with the keyboard place), "Open in Window".
    std::vector<QWidget*> controls() const;
    // Makes Tab follow `controls()`, after rows or slots came and went.
    void chainControls() const;

private:
    bool available() const { return available_; }
    bool holdsFocus(const QWidget* widget) const;
    // Puts `next` (if any) into `layout` where `old` is, else at `index`.
    static void put(QWidget* next, QWidget* old, QVBoxLayout* layout, int index, bool shown,
                    Qt::Alignment alignment = {});
    // Takes `old` out of `layout`; it goes once control is back in the event
    // loop.
    static void retire(QWidget* old, QVBoxLayout* layout);
    // Where the focus goes from a slot that leaves: the first of `heirs` that
    // takes it, else "Open in Window".
    void handFocus(const std::vector<QWidget*>& heirs) const;

    Theme::ChartPalette palette_;
    QVBoxLayout* stack_ = nullptr;
    QVBoxLayout* cardStack_ = nullptr;
    QWidget* card_ = nullptr;
    PopoverHeader* header_ = nullptr;
    UnavailableNotice* unavailable_ = nullptr;
    QWidget* notice_ = nullptr;
    QWidget* chart_ = nullptr;
    QWidget* stats_ = nullptr;
    TopList* list_ = nullptr;
    QPushButton* openWindow_ = nullptr;
    bool available_ = true;
};

}  // namespace quillmere
