/*
 * Builds the Insights & Alerts page once and then keeps its rows in step with the session's
 * insight state and the stored history events. The constructor makes the widgets through build,
 * registers observers and calls refresh, which those observers call again on later changes. In
 * refresh, reconcile matches existing rows to the new items, so a row that stays keeps its
 * widgets. Whatever must go is gathered in one list and leaves after the keyboard focus has moved
 * off it. The last focused control is remembered in place_, which both refresh and keyboardEntry
 * use to bring the keyboard back.
 */
#include "App/Pages/Qt/InsightsPage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/InsightsPageState.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageContainer.h"
#include "App/Desktop/Qt/PageHeader.h"
#include "App/Desktop/Qt/PlaceholderPage.h"
#include "App/Foundation/AppSettings.h"
#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/Models/SpokenText.h"
#include "App/Pages/InsightsContent.h"
#include "App/Pages/Qt/AlertSettings.h"
#include "App/Pages/Qt/PageFocus.h"
#include "App/Pages/Qt/SymbolView.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/LinkButton.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/DateTimeText.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

using PopoverText::Tone;

constexpr const char* noticeText =
    "Insights use what Quillmere is already sampling. Analyze in Background catches throttling, "
    "memory leaks, and alerts while Quillmere's windows are closed.";

// The length is passed along, so the view need not end in a null character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The plain text format is set explicitly, because QLabel otherwise guesses: a text holding
// something like "<b>" would be taken for markup instead of being shown as it stands.
QLabel* wrapped(const std::string& text, const QFont& font, Tone tone, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    PopoverText::setTone(*label, tone);
    return label;
}

std::string timeOfDay(double seconds) {
    return DateTimeText::timeOfDayText(seconds);
}

// "10:05 to 10:40", "Since 10:05".
std::string timeSpanText(double start, std::optional<double> end) {
    return end ? timeOfDay(start) + " to " + timeOfDay(*end) : "Since " + timeOfDay(start);
}

// Without colour the level still shows in the shape of the symbol and in its accessible name; the
// tint is the secondary label colour then.
SymbolView* severitySymbol(StatusLevel level, bool coloured, QWidget* parent) {
    auto* symbol = new SymbolView(std::string(severitySymbolName(level)),
                                  coloured ? Theme::color(Theme::status(level))
                                           : DynamicColor::system(&SystemColors::secondaryLabel),
                                  PopoverText::lineHeight(Theme::Typography::body()), parent);
    symbol->setAccessibleName(qs(severityName(level)));
    return symbol;
}

TextLine* spanText(double start, std::optional<double> end, QWidget* parent) {
    auto* text = new TextLine(timeSpanText(start, end),
                              PopoverText::monospacedDigits(Theme::Typography::caption()),
                              Tone::secondary, parent);
    text->setObjectName(QStringLiteral("timeSpan"));
    return text;
}

// A refresh runs over every label of a kept row, so a label whose words stand is left alone.
void setTextIfChanged(QLabel& label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label.text() != shown) {
        label.setText(shown);
    }
}

// Hidden first, so nothing of it shows until it is deleted.
void discard(QWidget* widget) {
    widget->hide();
    // The deletion waits for the event loop, so a widget whose own signal led here still exists
    // while its handler returns.
    widget->deleteLater();
}

// A row stands for one occurrence of an insight: the same kind (and
// process) again later is another row. The detector's start is the
// occurrence's mark: the date shown is worked out anew on every refresh.
bool sameOccurrence(const InsightsController::Insight& a, const InsightsController::Insight& b) {
    return a.id == b.id && a.finding.start == b.finding.start;
}

// What a row says, as one element: the severity, then its texts in order.
QString spokenRow(StatusLevel level, const std::vector<std::string>& texts) {
    // The severity comes first because on screen it is a symbol, which the row's texts do not
    // mention.
    std::vector<std::string> parts{std::string(severityName(level))};
    parts.insert(parts.end(), texts.begin(), texts.end());
    return QString::fromStdString(joinSpoken(parts));
}

// Brings `rows` to one row per item in the items' order: the row of an
// item that stays is refilled and kept, a new item gets a new row, and the
// row of an item that went leaves the stack for `leaving`, still shown,
// so the caller can move the keyboard focus off it first. The rows stand in
// `stack` from index `first` on.
template <class Row, class Item, class Same, class Make, class Refill>
void reconcile(QVBoxLayout& stack, int first, std::vector<Row*>& rows,
               const std::vector<Item>& items, Same same, Make make, Refill refill,
               std::vector<QWidget*>& leaving) {
    std::vector<Row*> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A row taken by an earlier item is null by now and is skipped, so two equal items get two
        // rows instead of sharing one.
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](Row* row) { return row && same(*row, items[i], i); });
        if (found != rows.end()) {
            refill(**found, items[i]);
            kept.push_back(*found);
            *found = nullptr;
        } else {
            kept.push_back(make(items[i]));
        }
    }
    // What is not null here was matched by no item. Such a row leaves the layout but keeps its
    // parent and stays visible until the caller disposes of it.
    for (Row* gone : rows) {
        if (gone) {
            stack.removeWidget(gone);
            leaving.push_back(gone);
        }
    }
    // Places are settled from the front, so those before i are final. With first = 1, rows A, B, C
    // and items C, A: B has left, C moves from 2 to 1, which pushes A to 2, where it already
    // belongs. A new row has index -1 and is inserted.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const int place = first + static_cast<int>(i);
        if (stack.indexOf(kept[i]) != place) {
            stack.removeWidget(kept[i]);
            stack.insertWidget(place, kept[i]);
        }
        // A widget created under a parent that is already visible starts out hidden, so a new row
        // needs this call.
        kept[i]->show();
    }
    // The old vector is replaced only after the matching is done, because `same` may read it: the
    // stored rows are matched by their index in that very vector.
    rows = std::move(kept);
}

// A row to a screen reader: one element named by everything it says, whose
// only children are the controls in it.
class CombinedRowAccessible final : public QAccessibleWidget {
public:
    explicit CombinedRowAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    // The list is worked out anew on each call, so the children follow a link that comes or goes
    // without any notice to this object.
    int childCount() const override { return static_cast<int>(controls().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto list = controls();
        return index >= 0 && index < static_cast<int>(list.size())
                   ? QAccessible::queryAccessibleInterface(list[static_cast<std::size_t>(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto list = controls();
        // Children are compared by the widget behind the interface, not by the interface pointer;
        // a child that is not one of the controls gives -1.
        const auto found = std::find(list.begin(), list.end(), child ? child->object() : nullptr);
        return found == list.end() ? -1 : static_cast<int>(found - list.begin());
    }

private:
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> list;
        for (QWidget* control : PageFocus::controls(widget())) {
            // The row must not list itself, or the accessibility tree would lead from the row back
            // to the row.
            if (control != widget()) {
                list.push_back(control);
            }
        }
        return list;
    }
};

// The strings have to match the class names in Qt's meta-object data, namespace included. If a row
// class is renamed or moved and this is not, the row quietly falls back to Qt's ordinary
// accessibility. A null result lets Qt go on looking for another interface.
QAccessibleInterface* rowAccessibleFactory(const QString& className, QObject* object) {
    if ((className == QLatin1String("quillmere::InsightRow") ||
         className == QLatin1String("quillmere::StoredInsightRow")) &&
        object->isWidgetType()) {
        return new CombinedRowAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installRowAccessibility() {
    // The initializer of a static local runs once, so the first row registers the factory and
    // later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

// The constructor lays out the widgets and leaves the words to setEvent, which therefore comes
// last: it writes to symbol_, title_ and span_. The symbol stays uncoloured here and on every
// refill.
StoredInsightRow::StoredInsightRow(const HistoryEvent& event, QWidget* parent) : QWidget(parent) {
    installRowAccessibility();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    symbol_ = severitySymbol(storedSeverity(event.severity), false, this);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    title_ = new TextLine(std::string(), Theme::Typography::body(), Tone::primary, this);
    words->addWidget(title_);
    span_ = spanText(event.start, event.end, this);
    words->addWidget(span_);
    layout->addLayout(words, 1);
    setEvent(event);
}

void StoredInsightRow::setEvent(const HistoryEvent& event) {
    const StatusLevel level = storedSeverity(event.severity);
    symbol_->setSymbol(std::string(severitySymbolName(level)),
                       DynamicColor::system(&SystemColors::secondaryLabel));
    AccessibleElement::setName(*symbol_, qs(severityName(level)));
    const std::string title(storedInsightTitle(event));
    const std::string span = timeSpanText(event.start, event.end);
    // The spoken name is made from the same title and span as the visible texts, so both must be
    // updated together when a kept row takes another event.
    AccessibleElement::setName(*this, spokenRow(level, {title, span}));
    title_->setText(title);
    span_->setText(span);
}

// The words stack is headline, details, footer, and setInsight counts on that order when it
// inserts details. The headline starts empty because setInsight at the end fills a new row the
// same way it refills a kept one.
InsightRow::InsightRow(const InsightsController::Insight& insight,
                       std::function<void(double)> showHistory, QWidget* parent)
    : QWidget(parent) {
    installRowAccessibility();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    symbol_ = severitySymbol(insight.finding.severity, !insight.ended, this);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    words_ = new QVBoxLayout;
    words_->setSpacing(4);
    headline_ = wrapped(std::string(), Theme::Typography::body(), Tone::primary, this);
    words_->addWidget(headline_);
    footer_ = new QHBoxLayout;
    footer_->setSpacing(8);
    span_ = spanText(insight.started, insight.ended, this);
    footer_->addWidget(span_);
    footer_->addStretch(1);
    words_->addLayout(footer_);
    layout->addLayout(words_, 1);
    QWidget* none = setInsight(insight, std::move(showHistory));
    (void)none;  // a new row has no link to give up
}

// Null while the row offers no link, so callers have to check.
QWidget* InsightRow::showInHistory() const {
    return link_;
}

// Fills the row for an insight and adds or removes the link to match `showHistory`; an empty
// function means no link. A link that is removed is returned, out of the layout but still shown,
// and the caller must move the focus off it and discard it. Otherwise the result is null.
QWidget* InsightRow::setInsight(const InsightsController::Insight& insight,
                                std::function<void(double)> showHistory) {
    // The row keeps its own copy, which the link's click handler reads, so a refilled row opens
    // the history at the start of the insight it now shows.
    insight_ = insight;
    showHistory_ = std::move(showHistory);
    const auto& explanation = insight.explanation;
    const StatusLevel level = insight.finding.severity;
    // An insight that has ended loses its status colour. The same row can go from coloured to grey
    // when a refill brings an end time.
    symbol_->setSymbol(std::string(severitySymbolName(level)),
                       insight.ended ? DynamicColor::system(&SystemColors::secondaryLabel)
                                     : Theme::color(Theme::status(level)));
    AccessibleElement::setName(*symbol_, qs(severityName(level)));
    setTextIfChanged(*headline_, explanation.headline);

    // One caption per detail, below the headline and above the time span.
    while (details_.size() > explanation.details.size()) {
        // Surplus captions go from the back, so the remaining ones keep their places and the loop
        // below only has to rewrite their texts.
        words_->removeWidget(details_.back());
        discard(details_.back());
        details_.pop_back();
    }
    while (details_.size() < explanation.details.size()) {
        auto* detail = wrapped(std::string(), Theme::Typography::caption(), Tone::secondary, this);
        // The headline is at index 0. With two captions present, the next goes to 1 + 2 = 3, right
        // after them, and pushes the footer to 4.
        words_->insertWidget(1 + static_cast<int>(details_.size()), detail);
        details_.push_back(detail);
    }
    for (std::size_t i = 0; i < details_.size(); ++i) {
        setTextIfChanged(*details_[i], explanation.details[i]);
    }

    const std::string span = timeSpanText(insight.started, insight.ended);
    span_->setText(span);
    std::vector<std::string> texts{explanation.headline};
    texts.insert(texts.end(), explanation.details.begin(), explanation.details.end());
    texts.push_back(span);
    AccessibleElement::setName(*this, spokenRow(level, texts));

    QWidget* retired = nullptr;
    // When the link exists and is still wanted, neither branch runs. It needs no new connection,
    // since its handler looks up showHistory_ and insight_ at the moment of the click, and a focus
    // on it is left alone.
    if (showHistory_ && !link_) {
        link_ = new LinkButton(QStringLiteral("Show in History"), this);
        link_->setObjectName(QStringLiteral("showInHistory"));
        connect(link_, &QPushButton::clicked, this, [this] {
            if (showHistory_) {
                showHistory_(insight_.started);
            }
        });
        // Index 1 lies between the time span and the stretch, so the link stands next to the span
        // and the free width stays behind it.
        footer_->insertWidget(1, link_);
    } else if (!showHistory_ && link_) {
        footer_->removeWidget(link_);
        retired = link_;
        link_ = nullptr;
    }
    return retired;
}

InsightsPage::InsightsPage(DesktopSession& session, QWidget* parent,
                           std::shared_ptr<MainExecutor> main)
    : QWidget(parent), session_(session), self_(std::make_shared<InsightsPage*>(this)) {
    setAccessibleName(QStringLiteral("Insights & Alerts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto& controller = session_.services()->insights;
    // Without the insights model or its controller the constructor ends here. No body or content
    // is made, which is why keyboardEntry tests body_ and the destructor tests content_.
    if (!session_.insights || !controller) {
        layout->addWidget(new PlaceholderPage(DesktopSection::insights, this));
        return;
    }
    container_ = new PageContainer(this);
    layout->addWidget(container_);
    if (!main) {
        main = std::make_shared<QtMainExecutor>();
    }
    // This has to precede build, whose notice button captures a weak pointer to content_. The
    // window's visibility is passed in as it is now; an observer below passes on later changes.
    content_ = InsightsContent::make(controller, session_.services()->history, std::move(main),
                                     session_.windowVisible());
    build();
    // Remembers the last control of the page that had the focus. A focus that goes elsewhere, or
    // to nothing, leaves place_ as it was, so the page knows where to resume.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && body_->isAncestorOf(now)) {
            place_ = now;
        }
    });
    tokens_.push_back(
        session_.insights->observe(self_, [](InsightsPage*& page) { page->refresh(); }));
    tokens_.push_back(
        content_->observers().add(self_, [](InsightsPage*& page) { page->refresh(); }));
    tokens_.push_back(session_.observe(
        DesktopSession::Property::windowVisible, self_,
        [](InsightsPage*& page) { page->content_->setVisible(page->session_.windowVisible()); }));
    if (const auto& settings = controller->settings()) {
        tokens_.push_back(settings->observe(AppSettings::Property::historyEnabled, self_,
                                            [](InsightsPage*& page) { page->refresh(); }));
    }
    // Called last, since build leaves the rows and the sentence for a quiet machine empty.
    refresh();
}

// The result is null when no control can take the focus, and on the placeholder page, where there
// is no body to search; container_ is not touched then. A control that is found is also scrolled
// into view.
QWidget* InsightsPage::keyboardEntry() {
    // The keyboard comes back to the control it left, or to the one that
    // took its place while it was away; else to the page's first control.
    QWidget* target = PageFocus::canTakeFocus(place_) ? place_.data() : nullptr;
    if (!target && body_) {
        for (QWidget* control : PageFocus::controls(body_)) {
            if (PageFocus::canTakeFocus(control)) {
                target = control;
                break;
            }
        }
    }
    if (target) {
        container_->ensureWidgetVisible(target);
    }
    return target;
}

void InsightsPage::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The page itself is a mere stop for the keyboard: it passes the focus on with the original
    // reason, so the control can tell a Tab from a click. With no target the focus stays on the
    // page.
    if (QWidget* target = keyboardEntry()) {
        target->setFocus(event->reason());
    }
}

InsightsPage::~InsightsPage() {
    // The observers are cancelled before anything else is taken down, because their callbacks call
    // into this page and its content.
    for (auto& token : tokens_) {
        token.cancel();
    }
    if (content_) {
        content_->stop();
    }
    self_.reset();
}

// The page's widgets, made once: the header, the notice, the "Now" card with
// its sentence for a quiet machine, the "Recent" card and the alerts.
// `refresh` fills them.
void InsightsPage::build() {
    const InsightsPageState& state = session_.insights->value();
    const auto density = viewEnvironment(this).density;
    const int spacing = static_cast<int>(Theme::stackSpacing(density));

    auto* body = new QWidget(container_);
    body_ = body;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);

    PageHeader::Content header;
    header.title = "Insights & Alerts";
    header.symbol = "lightbulb";
    header_ = new PageHeader(std::move(header), nullptr, body);
    stack->addWidget(header_);

    // The button holds a weak pointer, so it does not keep the content alive, and a press after
    // the content is gone does nothing.
    std::weak_ptr<InsightsContent> weak = content_;
    notice_ = new InlineNotice(
        noticeText, "info.circle", std::string("Turn On"),
        [weak] {
            if (auto c = weak.lock()) {
                c->turnOnBackgroundAnalysis();
            }
        },
        body);
    stack->addWidget(notice_);

    auto* leading = new QWidget(body);
    auto* leadingStack = new QVBoxLayout(leading);
    leadingStack->setContentsMargins(0, 0, 0, 0);
    leadingStack->setSpacing(spacing);

    auto* nowContent = new QWidget;
    nowStack_ = new QVBoxLayout(nowContent);
    nowStack_->setContentsMargins(0, 0, 0, 0);
    nowStack_->setSpacing(spacing);
    nothingUnusual_ = new QWidget(nowContent);
    auto* row = new QHBoxLayout(nothingUnusual_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(
        new SymbolView("checkmark.circle", DynamicColor::system(&SystemColors::secondaryLabel),
                       PopoverText::lineHeight(Theme::Typography::body()), nothingUnusual_),
        0, Qt::AlignTop);
    nothingUnusualText_ =
        wrapped(std::string(), Theme::Typography::body(), Tone::secondary, nothingUnusual_);
    nothingUnusualText_->setObjectName(QStringLiteral("nothingUnusual"));
    row->addWidget(nothingUnusualText_, 1);
    // The sentence takes index 0 of this stack for good; refresh hides it rather than removing it,
    // and so places the active rows from index 1.
    nowStack_->addWidget(nothingUnusual_);
    now_ = new PageCard(std::string("Now"), nowContent, nullptr, leading);
    leadingStack->addWidget(now_);

    auto* recentContent = new QWidget;
    recentStack_ = new QVBoxLayout(recentContent);
    recentStack_->setContentsMargins(0, 0, 0, 0);
    recentStack_->setSpacing(spacing);
    recent_ = new PageCard(std::string("Recent"), recentContent, nullptr, leading);
    leadingStack->addWidget(recent_);
    // The stretch takes up spare height, so the two cards keep to the top of their column.
    leadingStack->addStretch(1);

    alerts_ = new AlertSettings(state, session_.services()->insights, body);
    auto* alertsCard = new PageCard(std::string("Alerts"), alerts_, nullptr, body);
    stack->addWidget(new CardRow(false, leading, alertsCard, body));
    container_->addBlock(body);
}

// An empty function tells the rows to offer no link. Otherwise the action holds the session weakly
// and does nothing once it is gone. shared_from_this requires that the session is owned by a
// shared_ptr.
std::function<void(double)> InsightsPage::showHistoryAction() const {
    if (!content_->offersShowInHistory()) {
        return {};
    }
    std::weak_ptr<DesktopSession> session = session_.shared_from_this();
    return [session](double started) {
        if (auto s = session.lock()) {
            s->showInHistory(
                DesktopSession::Date(std::chrono::duration_cast<DesktopSession::Date::duration>(
                    std::chrono::duration<double>(started))));
        }
    };
}

// Finds the link to the same occurrence in a row that stays. Recent rows are searched first, so an
// insight that has just ended is found in its new row. A link already retired by setInsight is not
// found, because its row no longer reports it.
QWidget* InsightsPage::showInHistoryOf(const InsightsController::Insight& insight,
                                       const std::vector<QWidget*>& leaving) const {
    for (const auto* rows : {&recentRows_, &activeRows_}) {
        for (InsightRow* row : *rows) {
            QWidget* link = row->showInHistory();
            if (sameOccurrence(row->insight(), insight) && link &&
                std::find(leaving.begin(), leaving.end(), row) == leaving.end()) {
                return link;
            }
        }
    }
    return nullptr;
}

// The order of steps matters: note the focus, update the rows, hand the focus on, and only then
// hide or delete what goes. Hiding a focused widget earlier would let Qt move the focus to a
// control of its own choice.
void InsightsPage::refresh() {
    const InsightsPageState& state = session_.insights->value();

    // Where the keyboard is before rows come and go, and on which insight:
    // the window's focus, which Qt keeps while another window is active;
    // else the control it left the page from (for the palette over it).
    QWidget* windowFocus = window()->focusWidget();
    const bool keyboardHere = windowFocus && body_->isAncestorOf(windowFocus);
    QWidget* focused = keyboardHere ? windowFocus : place_.data();
    // The order is taken before any row changes, because the successor of a control that goes is
    // looked up by its old place.
    const std::vector<QWidget*> order =
        focused ? PageFocus::controls(body_) : std::vector<QWidget*>{};
    const PageFocus::ViewportAnchor anchor(focused);
    std::optional<InsightsController::Insight> focusedInsight;
    // Climbs from the focused control to the row around it, if there is one, and copies its
    // insight, since the row itself may be on its way out.
    for (QWidget* w = focused; w && w != body_; w = w->parentWidget()) {
        if (auto* row = qobject_cast<InsightRow*>(w)) {
            focusedInsight = row->insight();
            break;
        }
    }

    PageHeader::Content header;
    header.title = "Insights & Alerts";
    header.symbol = "lightbulb";
    header.status = worstInsightSeverity(state.active);
    header.statusText = activeInsightsSummary(state.active);
    header_->setContent(header);
    // Showing can happen at once, but hiding has to wait until the end of the method, as the
    // notice's button may have the focus.
    if (!state.analyzesInBackground) {
        notice_->show();
    }

    // What goes leaves the page only once the focus is off it.
    std::vector<QWidget*> leaving;
    bool made = false;
    // Made once per refresh and copied into each row. The lambdas below hold it by reference,
    // which works because they do not outlive this call.
    const auto showHistory = showHistoryAction();
    using Insight = InsightsController::Insight;
    const auto makeRow = [&](QWidget* parent) {
        return [&showHistory, &made, parent](const Insight& insight) {
            made = true;
            return new InsightRow(insight, showHistory, parent);
        };
    };
    const auto refill = [&showHistory, &leaving](InsightRow& row, const Insight& insight) {
        if (QWidget* retired = row.setInsight(insight, showHistory)) {
            leaving.push_back(retired);
        }
    };
    const auto sameInsight = [](InsightRow& row, const Insight& insight, std::size_t) {
        return sameOccurrence(row.insight(), insight);
    };

    nothingUnusual_->setVisible(state.active.empty());
    setTextIfChanged(*nothingUnusualText_, std::string(nothingUnusualText(state.throttleState)));
    reconcile(*nowStack_, 1, activeRows_, state.active, sameInsight,
              makeRow(nowStack_->parentWidget()), refill, leaving);

    const auto& earlier = content_->earlier();
    const bool recentShown = !state.recent.empty() || !earlier.empty();
    if (recentShown) {
        recent_->show();
    }
    // The recent rows come first in the stack and must be settled first, since their new count is
    // where the stored rows begin: with two recent and three earlier entries, the stored rows take
    // places 2, 3 and 4.
    reconcile(*recentStack_, 0, recentRows_, state.recent, sameInsight,
              makeRow(recentStack_->parentWidget()), refill, leaving);
    // Earlier anomalies are rows by their place in the list.
    reconcile(
        *recentStack_, static_cast<int>(recentRows_.size()), storedRows_, earlier,
        [this](StoredInsightRow& row, const HistoryEvent&, std::size_t index) {
            // Row i takes entry i, so a changed list refills rows in order, and rows are made or
            // dropped at the end: going from five entries to three drops the last two.
            return index < storedRows_.size() && storedRows_[index] == &row;
        },
        [this, &made](const HistoryEvent& event) {
            made = true;
            return new StoredInsightRow(event, recentStack_->parentWidget());
        },
        [](StoredInsightRow& row, const HistoryEvent& event) { row.setEvent(event); }, leaving);
    // isHidden reflects an explicit hide, whereas isVisible would also be false while the whole
    // page is not on screen. A card already hidden is not listed again, or each refresh would
    // count as a change.
    if (!recentShown && !recent_->isHidden()) {
        leaving.push_back(recent_);
    }
    if (state.analyzesInBackground && !notice_->isHidden()) {
        leaving.push_back(notice_);
    }

    alerts_->setState(state);

    // The focus leaves what goes for the same insight's row (it moved from
    // "Now" to "Recent") or the next control of the page.
    const auto goes = [&leaving](const QWidget* w) {
        // A widget goes if it is listed itself or lies inside something listed, such as a link in
        // a leaving row or the button in the notice.
        return std::any_of(leaving.begin(), leaving.end(),
                           [w](const QWidget* gone) { return gone == w || gone->isAncestorOf(w); });
    };
    // The focus set in a window that is not active is where Qt puts the
    // keyboard when it is active again. With the keyboard off the page (in
    // the palette) the control that takes over is where the page hands it
    // when it comes back (focusInEvent).
    QWidget* handedTo = nullptr;
    if (focused && goes(focused)) {
        QWidget* same = focusedInsight ? showInHistoryOf(*focusedInsight, leaving) : nullptr;
        // The same insight's link is preferred; the fallback is the next control in the old order
        // that stays. Either way place_ is updated below, so keyboardEntry does not return to a
        // control that is gone.
        handedTo = same ? same : PageFocus::successor(order, focused, goes);
        place_ = handedTo;
        // With the focus outside the page, a refresh must not pull it over; then the new place is
        // merely remembered.
        if (handedTo && keyboardHere) {
            handedTo->setFocus(Qt::OtherFocusReason);
        }
    }
    for (QWidget* gone : leaving) {
        // These two are made once in build and shown again by a later refresh, so they are hidden
        // and kept. Rows and retired links are deleted.
        if (gone == notice_ || gone == recent_) {
            gone->hide();
        } else {
            discard(gone);
        }
    }
    if (made || !leaving.empty()) {
        // Qt puts new widgets at the end of the Tab order, whatever their place on the page, so
        // the chain is set again after rows came or went.
        PageFocus::chain(PageFocus::controls(body_));
    }
    if (handedTo) {
        // The layouts have to be brought up to date first; otherwise the scrolling would aim at
        // the position the control had before the rows changed.
        PageFocus::settleLayouts();
        container_->ensureWidgetVisible(handedTo);
    } else if (focused && (made || !leaving.empty())) {
        // The focus did not move but rows around it did, so the anchor taken before the changes is
        // applied now that they are complete.
        anchor.keep();
    }
}

}  // namespace quillmere
