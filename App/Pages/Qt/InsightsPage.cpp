#include "App/Pages/Qt/InsightsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
#include "App/Pages/InsightsContent.h"
#include "App/Pages/Qt/AlertSettings.h"
#include "App/Pages/Qt/SymbolView.h"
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

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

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

// An anomaly recorded before this run: a grey severity symbol, the title
// of the finding kind in its payload and its time span.
QWidget* storedInsightRow(const HistoryEvent& event, QWidget* parent) {
    auto* row = new QWidget(parent);
    const StatusLevel level = storedSeverity(event.severity);
    const std::string title(storedInsightTitle(event));
    row->setAccessibleName(QString::fromStdString(title));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(severitySymbol(level, false, row), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(new TextLine(title, Theme::Typography::body(), Tone::primary, row));
    words->addWidget(spanText(event.start, event.end, row));
    layout->addLayout(words, 1);
    return row;
}

}  // namespace

InsightRow::InsightRow(const InsightsController::Insight& insight,
                       std::function<void(double)> showHistory, QWidget* parent)
    : QWidget(parent) {
    const auto& explanation = insight.explanation;
    setAccessibleName(QString::fromStdString(explanation.headline));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(severitySymbol(insight.finding.severity, !insight.ended, this), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(wrapped(explanation.headline, Theme::Typography::body(), Tone::primary, this));
    for (const auto& detail : explanation.details) {
        words->addWidget(wrapped(detail, Theme::Typography::caption(), Tone::secondary, this));
    }
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(spanText(insight.started, insight.ended, this));
    if (showHistory) {
        auto* link = new QPushButton(QStringLiteral("Show in History"), this);
        link->setObjectName(QStringLiteral("showInHistory"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(Theme::Typography::caption());
        const double started = insight.started;
        connect(link, &QPushButton::clicked, this, [showHistory, started] { showHistory(started); });
        footer->addWidget(link);
    }
    footer->addStretch(1);
    words->addLayout(footer);
    layout->addLayout(words, 1);
}

InsightsPage::InsightsPage(DesktopSession& session, QWidget* parent, std::shared_ptr<MainExecutor> main)
    : QWidget(parent), session_(session), self_(std::make_shared<InsightsPage*>(this)) {
    setAccessibleName(QStringLiteral("Insights & Alerts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto& controller = session_.services()->insights;
    if (!session_.insights || !controller) {
        layout->addWidget(new PlaceholderPage(DesktopSection::insights, this));
        return;
    }
    container_ = new PageContainer(this);
    layout->addWidget(container_);
    if (!main) {
        main = std::make_shared<QtMainExecutor>();
    }
    content_ = InsightsContent::make(controller, session_.services()->history, std::move(main),
                                     session_.windowVisible());
    tokens_.push_back(session_.insights->observe(self_, [](InsightsPage*& page) { page->rebuild(); }));
    tokens_.push_back(content_->observers().add(self_, [](InsightsPage*& page) { page->rebuild(); }));
    tokens_.push_back(session_.observe(DesktopSession::Property::windowVisible, self_,
                                       [](InsightsPage*& page) {
                                           page->content_->setVisible(page->session_.windowVisible());
                                       }));
    if (const auto& settings = controller->settings()) {
        tokens_.push_back(settings->observe(AppSettings::Property::historyEnabled, self_,
                                            [](InsightsPage*& page) { page->rebuild(); }));
    }
    rebuild();
}

InsightsPage::~InsightsPage() {
    for (auto& token : tokens_) {
        token.cancel();
    }
    if (content_) {
        content_->stop();
    }
    self_.reset();
}

void InsightsPage::rebuild() {
    const InsightsPageState& state = session_.insights->value();
    const auto& controller = session_.services()->insights;
    const auto density = viewEnvironment(this).density;
    const int spacing = static_cast<int>(Theme::stackSpacing(density));

    auto* body = new QWidget(container_);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);

    PageHeader::Content header;
    header.title = "Insights & Alerts";
    header.symbol = "lightbulb";
    header.status = worstInsightSeverity(state.active);
    header.statusText = activeInsightsSummary(state.active);
    stack->addWidget(new PageHeader(std::move(header), nullptr, body));

    notice_ = nullptr;
    if (!state.analyzesInBackground) {
        std::weak_ptr<InsightsContent> weak = content_;
        notice_ = new InlineNotice(noticeText, "info.circle", std::string("Turn On"),
                                   [weak] {
                                       if (auto c = weak.lock()) {
                                           c->turnOnBackgroundAnalysis();
                                       }
                                   },
                                   body);
        stack->addWidget(notice_);
    }

    std::function<void(double)> showHistory;
    if (content_->offersShowInHistory()) {
        std::weak_ptr<DesktopSession> session = session_.shared_from_this();
        showHistory = [session](double started) {
            if (auto s = session.lock()) {
                s->showInHistory(DesktopSession::Date(std::chrono::duration_cast<DesktopSession::Date::duration>(
                    std::chrono::duration<double>(started))));
            }
        };
    }

    auto* leading = new QWidget(body);
    auto* leadingStack = new QVBoxLayout(leading);
    leadingStack->setContentsMargins(0, 0, 0, 0);
    leadingStack->setSpacing(spacing);

    auto* nowContent = new QWidget;
    auto* nowStack = new QVBoxLayout(nowContent);
    nowStack->setContentsMargins(0, 0, 0, 0);
    nowStack->setSpacing(spacing);
    if (state.active.empty()) {
        auto* line = new QWidget(nowContent);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new SymbolView("checkmark.circle", DynamicColor::system(&SystemColors::secondaryLabel),
                                      PopoverText::lineHeight(Theme::Typography::body()), line),
                       0, Qt::AlignTop);
        auto* text = wrapped(std::string(nothingUnusualText(state.throttleState)),
                             Theme::Typography::body(), Tone::secondary, line);
        text->setObjectName(QStringLiteral("nothingUnusual"));
        row->addWidget(text, 1);
        nowStack->addWidget(line);
    } else {
        for (const auto& insight : state.active) {
            nowStack->addWidget(new InsightRow(insight, showHistory, nowContent));
        }
    }
    now_ = new PageCard(std::string("Now"), nowContent, nullptr, leading);
    leadingStack->addWidget(now_);

    recent_ = nullptr;
    const auto& earlier = content_->earlier();
    if (!state.recent.empty() || !earlier.empty()) {
        auto* recentContent = new QWidget;
        auto* recentStack = new QVBoxLayout(recentContent);
        recentStack->setContentsMargins(0, 0, 0, 0);
        recentStack->setSpacing(spacing);
        for (const auto& insight : state.recent) {
            recentStack->addWidget(new InsightRow(insight, showHistory, recentContent));
        }
        for (const auto& event : earlier) {
            recentStack->addWidget(storedInsightRow(event, recentContent));
        }
        recent_ = new PageCard(std::string("Recent"), recentContent, nullptr, leading);
        leadingStack->addWidget(recent_);
    }
    leadingStack->addStretch(1);

    alerts_ = new AlertSettings(state, controller, body);
    auto* alertsCard = new PageCard(std::string("Alerts"), alerts_, nullptr, body);
    stack->addWidget(new CardRow(false, leading, alertsCard, body));

    // The new body replaces the old one in place, so the scroll position
    // stays.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    container_->addBlock(body_);
}

}  // namespace quillmere
