/*
 * Builds a narrow column of labels once, then fills it from a SelfMonitorContent worked out afresh
 * from the model. refresh() does the filling: it runs at the end of the constructor, on a notice
 * from the model and on a locale change. The metric rows are reused by position, while the timer
 * rows are thrown away and made again. Labels carry their tone as a property rather than a colour,
 * so applyTones() must run after labels are made and again when the palette changes. Since the
 * content can grow or shrink, the view resizes itself after refilling and on a layout request.
 */
#include "App/Shell/Qt/SelfMonitorView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include "App/MenuBar/Qt/PopoverDivider.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/Shell/SelfMonitorModel.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

constexpr int padding = 16;
constexpr int sectionSpacing = 12;
constexpr int lineSpacing = 4;
constexpr int columnSpacing = 16;
// makeLabel() stores the tone under this name as an int and applyTones() reads it back, so both
// must use the same key.
constexpr const char* toneProperty = "quillmereTone";

using Tone = PopoverText::Tone;

// Only records the tone: the label has no tone colour until applyTones() next runs.
QLabel* makeLabel(const QFont& font, Tone tone, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Metric names and error sentences come from outside the view: never
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setProperty(toneProperty, static_cast<int>(tone));
    return label;
}

QString text(const std::string& s) {
    return PopoverText::text(s);
}

}  // namespace

SelfMonitorContent::Formats SelfMonitorView::localeFormats() {
    SelfMonitorContent::Formats formats = SelfMonitorContent::Formats::english();
    // Takes a fraction, not a percentage: 0.123 becomes 12.3 and reads "12.3%" in an English
    // locale. The QLocale is made inside the call, so a later change of the default locale is
    // picked up.
    formats.percent = [](double fraction) {
        const QLocale locale;
        return (locale.toString(fraction * 100, 'f', 1) + locale.percent()).toStdString();
    };
    formats.number = [](double value) { return QLocale().toString(value, 'f', 1).toStdString(); };
    formats.bytes = [](std::int64_t count) {
        // Zero is answered before QLocale sees it, which would write it in bytes. This text is
        // fixed and does not follow the locale.
        if (count == 0) {
            return std::string("Zero KB");
        }
        // The traditional format divides by 1024 but uses the short unit names: 1,572,864 bytes is
        // 1.5 × 1024 × 1024 and reads "1.5 MB" in English.
        return QLocale()
            .formattedDataSize(count, 1, QLocale::DataSizeTraditionalFormat)
            .toStdString();
    };
    return formats;
}

SelfMonitorView::SelfMonitorView(std::shared_ptr<SelfMonitorModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), self_(std::make_shared<SelfMonitorView*>(this)) {
    setFixedWidth(fixedWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(sectionSpacing);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(lineSpacing);
    heading_ = makeLabel(Theme::Typography::caption(), Tone::secondary, header);
    heading_->setText(SelfMonitorContent::heading);
    current_ = makeLabel(Theme::Typography::hero(), Tone::primary, header);
    headerColumn->addWidget(heading_);
    headerColumn->addWidget(current_);
    column->addWidget(header);
    column->addWidget(new PopoverDivider(this));

    auto* grid = new QWidget(this);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(columnSpacing);
    gridLayout->setVerticalSpacing(lineSpacing);
    const QFont valueFont = PopoverText::monospacedDigits(Theme::Typography::body());
    // The pairs are made once and kept. refresh() matches them to the content by index and stops
    // at the shorter list, so a seventh content row would not show unless this count grew too.
    for (int row = 0; row < 6; ++row) {
        QLabel* label = makeLabel(Theme::Typography::body(), Tone::secondary, grid);
        QLabel* value = makeLabel(valueFont, Tone::primary, grid);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridLayout->addWidget(label, row, 0, Qt::AlignLeft);
        gridLayout->addWidget(value, row, 1, Qt::AlignRight);
        rows_.emplace_back(label, value);
    }
    // Wide enough for the widest usual figure, so the column does not jump
    // when the first reading replaces the dashes.
    gridLayout->setColumnMinimumWidth(
        1, QFontMetrics(valueFont).horizontalAdvance(QStringLiteral("888.8 MB")));
    // The empty third column takes the spare width, which keeps the figures next to their labels
    // instead of at the far edge.
    gridLayout->setColumnStretch(2, 1);
    column->addWidget(grid);
    column->addWidget(new PopoverDivider(this));

    auto* timersSection = new QWidget(this);
    auto* timersColumn = new QVBoxLayout(timersSection);
    timersColumn->setContentsMargins(0, 0, 0, 0);
    timersColumn->setSpacing(lineSpacing);
    timersHeading_ = makeLabel(Theme::Typography::caption(), Tone::secondary, timersSection);
    timersHeading_->setText(SelfMonitorContent::timersHeading);
    timersColumn->addWidget(timersHeading_);
    // The timer rows have a container of their own so that refresh() can hide them together while
    // the heading above stays.
    timers_ = new QWidget(timersSection);
    timersLayout_ = new QGridLayout(timers_);
    timersLayout_->setContentsMargins(0, 0, 0, 0);
    timersLayout_->setHorizontalSpacing(columnSpacing / 2);
    timersLayout_->setVerticalSpacing(lineSpacing);
    // Here the name column takes the spare width, pushing the interval and the count to the right
    // edge.
    timersLayout_->setColumnStretch(0, 1);
    timersColumn->addWidget(timers_);
    column->addWidget(timersSection);

    warning_ = new QWidget(this);
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(lineSpacing + 2);
    warningSymbol_ = new QLabel(warning_);
    warningText_ = makeLabel(Theme::Typography::caption(), Tone::secondary, warning_);
    warningText_->setWordWrap(true);
    warningRow->addWidget(warningSymbol_, 0, Qt::AlignTop);
    warningRow->addWidget(warningText_, 1);
    column->addWidget(warning_);

    // Subscribes only once the widgets exist, because refresh() writes to them without testing for
    // null.
    token_ = model_->observe(self_, [](SelfMonitorView* view) { view->refresh(); });
    refresh();
}

SelfMonitorView::~SelfMonitorView() {
    // Done in the destructor's body, while the members and child widgets that refresh() uses are
    // still there.
    token_.cancel();
}

// Recomputes the whole content, then writes it out. The order matters at the end: new timer labels
// need their tones, and the size can only be taken once texts and visibility are settled.
void SelfMonitorView::refresh() {
    content_ = SelfMonitorContent::of(*model_, localeFormats());
    current_->setText(text(content_.currentCPU));
    // Has to follow the new figure, since it reads the label's text back. Passing both arguments
    // to one arg() call fills them in a single pass, so a percent sign in the figure is not taken
    // for a placeholder.
    header()->setAccessibleName(QStringLiteral("%1, %2").arg(heading_->text(), current_->text()));
    for (std::size_t i = 0; i < rows_.size() && i < content_.rows.size(); ++i) {
        rows_[i].first->setText(text(content_.rows[i].label));
        rows_[i].second->setText(text(content_.rows[i].value));
        // Both cells get the full "label, value" text, so a screen reader landing on either one
        // reads the pair.
        const QString spoken =
            rows_[i].first->text() + QStringLiteral(", ") + rows_[i].second->text();
        rows_[i].first->setAccessibleName(spoken);
        rows_[i].second->setAccessibleName(spoken);
    }

    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = timersLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont body = Theme::Typography::body();
    const QFont digits = PopoverText::monospacedDigits(body);
    int row = 0;
    for (const auto& timer : content_.timers) {
        QLabel* name = makeLabel(body, Tone::primary, timers_);
        name->setText(text(timer.metric));
        // A timer without an interval is paused: it shows the paused text in the plain body font
        // and the quieter tone.
        QLabel* interval = makeLabel(timer.interval ? digits : body,
                                     timer.interval ? Tone::primary : Tone::secondary, timers_);
        interval->setText(text(timer.interval.value_or(SelfMonitorContent::pausedText)));
        QLabel* count = makeLabel(digits, Tone::secondary, timers_);
        count->setText(text(timer.subscribers));
        timersLayout_->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        timersLayout_->addWidget(interval, row, 1, Qt::AlignRight | Qt::AlignVCenter);
        timersLayout_->addWidget(count, row, 2, Qt::AlignRight | Qt::AlignVCenter);
        ++row;
    }
    // With no timers the container is hidden, so it takes no room in the column.
    timers_->setVisible(row > 0);

    warning_->setVisible(content_.warning.has_value());
    warningText_->setText(text(content_.warning.value_or("")));
    applyTones();
    // Activating the layout makes it take in the new rows at once; adjustSize() would otherwise
    // work from an older size hint.
    if (QLayout* own = layout()) {
        own->activate();
    }
    adjustSize();
}

QWidget* SelfMonitorView::header() const {
    return heading_->parentWidget();
}

void SelfMonitorView::applyTones() {
    const Appearance appearance = ApplicationAppearance::current();
    for (QLabel* label : findChildren<QLabel*>()) {
        const QVariant tone = label->property(toneProperty);
        // The warning symbol is made without makeLabel() and has no tone, so it is skipped here
        // and tinted as an image below.
        if (!tone.isValid()) {
            continue;
        }
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         PopoverText::color(static_cast<Tone>(tone.toInt()), appearance));
        label->setPalette(palette);
    }
    const QColor secondary = PopoverText::color(Tone::secondary, appearance);
    const int size = PopoverText::lineHeight(Theme::Typography::caption());
    const double scale = devicePixelRatioF();
    // If no image is loaded the label keeps the pixmap it had; the accessible name is set either
    // way.
    if (auto image =
            SymbolImages::load("exclamationmark.triangle", size, SymbolWeight::regular, scale)) {
        QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*image, secondary));
        // Tells Qt how dense the pixmap is. At a scale of 2, one that is 32 pixels wide is then
        // drawn 16 units wide, not 32.
        pixmap.setDevicePixelRatio(scale);
        warningSymbol_->setPixmap(pixmap);
    }
    warningSymbol_->setAccessibleName(QStringLiteral("Warning"));
}

bool SelfMonitorView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        // Rows made on a shown view show a moment later: the view takes the
        // size they need then too.
        adjustSize();
    }
    return handled;
}

void SelfMonitorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange) {
        // The tones follow the appearance; the figures follow the locale.
        if (event->type() == QEvent::LocaleChange) {
            // refresh() ends by applying the tones, so a locale change needs no second call.
            refresh();
        } else {
            applyTones();
        }
    }
}

}  // namespace quillmere
