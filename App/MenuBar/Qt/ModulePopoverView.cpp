/*
 * Keeps a popover's widgets in step with the PopoverSpec that make_ produces anew for each
 * reading. The constructor subscribes to the models and the insights, then build() makes the parts
 * and hands them to one PopoverLayout. Each later notification goes through the shared Refresher
 * to refresh(), which sets new values in the existing widgets and replaces a part only where it
 * cannot take them. refresh() relies on frame_ and chart_, which are null until build() has run.
 */
#include "App/MenuBar/Qt/ModulePopoverView.h"

#include <QVBoxLayout>

#include "App/MenuBar/Qt/PopoverLayout.h"
#include "App/MenuBar/Qt/PopoverNoticeLine.h"
#include "App/MenuBar/Qt/PopoverStatsView.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int iconPixels = 32;  // the 16-point icon at twice the density

// Lays out at once what new figures changed, innermost widgets first: each
// level then goes by the new size of the one inside it. Left to the event
// loop, a change climbs one level per pass, and a pass in between would show
// a value squeezed into its old width.
void layOutNow(QWidget& widget) {
    for (QObject* child : widget.children()) {
        // Child windows are left out: they are laid out on their own and do not add to this
        // widget's size.
        if (auto* inner = qobject_cast<QWidget*>(child); inner && !inner->isWindow()) {
            layOutNow(*inner);
        }
    }
    // activate() redoes a layout only if something has invalidated it, so unchanged branches cost
    // little.
    if (QLayout* layout = widget.layout()) {
        layout->activate();
    }
}

PopoverLayout::Heading headingOf(const PopoverSpec& spec) {
    return {spec.title, spec.hero, spec.heroCaption, spec.status, spec.statusText, spec.metric};
}

}  // namespace

void ModulePopoverView::Refresher::operator()() const {
    if (view) {
        view->refresh();
    }
}

ModulePopoverView::ModulePopoverView(Make make, std::vector<Subscribe> subscriptions,
                                     PopoverEnvironment environment,
                                     std::function<void()> onOpenWindow, QWidget* parent)
    : QWidget(parent),
      make_(std::move(make)),
      environment_(std::move(environment)),
      onOpenWindow_(std::move(onOpenWindow)),
      refresher_(std::make_shared<Refresher>(Refresher{this})) {
    setViewEnvironment(*this, environment_.view);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    // Ties the view to its size hint, so it grows and shrinks with its content and cannot be
    // resized by hand.
    stack_->setSizeConstraint(QLayout::SetFixedSize);
    for (const auto& subscribe : subscriptions) {
        tokens_.push_back(subscribe(refresher_));
    }
    if (environment_.insights) {
        // The source is held weakly. If it is already gone the popover still works, but no change
        // of insights refreshes it.
        if (auto source = environment_.insights->source.lock()) {
            tokens_.push_back(source->observers().add(refresher_, [](Refresher& r) { r(); }));
        }
    }
    build(make_(environment_.view.chartPalette));
}

ModulePopoverView::~ModulePopoverView() {
    // Cleared before the tokens are cancelled: an observer that holds the refresher at that moment
    // then finds no view and does nothing.
    refresher_->view = nullptr;
    for (auto& token : tokens_) {
        token.cancel();
    }
}

void ModulePopoverView::build(PopoverSpec spec) {
    const bool available = !spec.unavailableReason.has_value();
    PopoverLayout::Content content;
    content.heading = headingOf(spec);
    content.unavailableReason = spec.unavailableReason;
    content.onOpenWindow = onOpenWindow_;
    // A notice is found only when insights are set, so the pointer can be used for its open action
    // here and in updateNotice().
    if (auto notice = selectNotice(spec)) {
        content.notice =
            std::make_unique<PopoverNoticeLine>(std::move(*notice), environment_.insights->open);
    }
    auto chart = std::make_unique<LiveChartWidget>();
    // Taken before the frame gets ownership. refresh() keeps using this pointer, as no update here
    // replaces the chart.
    chart_ = chart.get();
    chart_->setSettings(std::move(spec.chart));
    content.chart = std::move(chart);
    content.stats = std::make_unique<PopoverStatsView>(spec.stats);
    if (spec.list) {
        content.list = makeList(*spec.list);
    }
    frame_ = new PopoverLayout(std::move(content), this);
    stack_->addWidget(frame_);
    // The popover's window takes this name, which a screen reader says as
    // the window opens.
    setAccessibleName(frame_->accessibleName());
    if (available) {
        chart_->redraw();
    }
}

void ModulePopoverView::refresh() {
    PopoverSpec spec = make_(environment_.view.chartPalette);
    frame_->setHeading(headingOf(spec));
    updateNotice(spec);
    frame_->setUnavailableReason(spec.unavailableReason);
    // While the module is unavailable, the chart, stats and list keep their last content and catch
    // up at the first reading that is available again.
    if (!spec.unavailableReason) {
        chart_->setSettings(std::move(spec.chart));
        chart_->redraw();
        updateStats(spec.stats);
        updateList(spec.list);
    }
    layOutNow(*this);
}

std::optional<PopoverNotice> ModulePopoverView::selectNotice(const PopoverSpec& spec) const {
    if (!environment_.insights || !environment_.insights->active) {
        return std::nullopt;
    }
    return PopoverNotice::select(spec.metric, environment_.insights->active());
}

// Updates the line in place when there was one and still is, adds or removes it when that changed,
// and does nothing when there was none and is none.
void ModulePopoverView::updateNotice(const PopoverSpec& spec) {
    auto notice = selectNotice(spec);
    auto* line = qobject_cast<PopoverNoticeLine*>(frame_->notice());
    if (notice && line) {
        line->setNotice(std::move(*notice));
    } else if (notice) {
        frame_->setNotice(
            std::make_unique<PopoverNoticeLine>(std::move(*notice), environment_.insights->open));
    } else if (line) {
        frame_->setNotice(nullptr);
    }
}

void ModulePopoverView::updateStats(const PopoverSpec::Stats& stats) {
    auto* view = qobject_cast<PopoverStatsView*>(frame_->stats());
    // A false from setStats() means the view could not take these stats, so a new one is made for
    // them.
    if (view == nullptr || !view->setStats(stats)) {
        frame_->setStats(std::make_unique<PopoverStatsView>(stats));
    }
}

void ModulePopoverView::updateList(const std::optional<PopoverSpec::List>& list) {
    if (!list) {
        if (frame_->list()) {
            frame_->setList(nullptr);
            listShape_.reset();
        }
        return;
    }
    TopList* shown = frame_->list();
    // Only the shape decides: going from 5 rows to 8 under the same title keeps the widget, while
    // a change of showsIcons makes a new one. The empty text is not part of the shape and is set
    // in place.
    if (shown && listShape_ == ListShape{list->title, list->placeholderRows, list->showsIcons,
                                         list->actionHint}) {
        shown->setEmptyText(list->emptyText);
        shown->setRows(listRows(list->rows));
    } else {
        frame_->setList(makeList(*list));
    }
    // Rows the list had to add come last in the window's chain until put
    // in their place.
    frame_->chainControls();
}

std::unique_ptr<TopList> ModulePopoverView::makeList(const PopoverSpec::List& list) {
    // Recorded for both build() and updateList(), so the next reading compares with the list that
    // is really shown.
    listShape_ = ListShape{list.title, list.placeholderRows, list.showsIcons, list.actionHint};
    auto view = std::make_unique<TopList>(list.title, listRows(list.rows), list.placeholderRows,
                                          list.showsIcons, list.actionHint);
    view->setEmptyText(list.emptyText);
    return view;
}

std::vector<TopList::Row> ModulePopoverView::listRows(
    const std::vector<PopoverSpec::ListRow>& rows) {
    // Stays an empty function when the environment gives no handler.
    TopList::OpenProcess open;
    if (environment_.openProcess && environment_.openProcess->handler) {
        open = environment_.openProcess->handler;
    }
    return TopList::rowsOf(
        rows, [this](const std::string& name) { return icon(name); }, open);
}

// Whatever the lookup gives is kept, an empty optional included, so a name without an icon is not
// looked up at each reading. The returned reference stays valid as the map grows, since
// unordered_map does not move its elements.
const std::optional<QImage>& ModulePopoverView::icon(const std::string& name) {
    auto found = icons_.find(name);
    if (found == icons_.end()) {
        found = icons_.emplace(name, TopList::themeIcon(name, iconPixels)).first;
    }
    return found->second;
}

}  // namespace quillmere
