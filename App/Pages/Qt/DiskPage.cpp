#include "App/Pages/Qt/DiskPage.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/RingGauge.h"
#include "App/MenuBar/Qt/PopoverText.h"
#include "App/MenuBar/Qt/ProcessIcon.h"
#include "App/MenuBar/Qt/TextLine.h"
#include "App/MenuBar/Qt/UnavailableNotice.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

using PopoverText::Tone;

const std::string ratesFootnote = std::string(
                                      "Rates are averaged over 2 seconds. Processes owned by the "
                                      "system are not listed; their reads and") +
                                  " " + "writes still count in the totals.";
const std::string availableFootnote =
    std::string("Available includes purgeable space macOS frees when it is needed, such as caches "
                "and files also stored") +
    " " + "in iCloud. It is measured once a minute while this page is open.";

constexpr int tableColumnSpacing = 16;
constexpr int processRowHeight = 16;
constexpr int fillerRows = 5;

bool isCompact(const QWidget* widget) {
    return viewEnvironment(widget).density == Theme::Density::compact;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string placeholder() {
    return std::string(DisplayValue::placeholderText);
}

QFont digits(const QFont& font) {
    return PopoverText::monospacedDigits(font);
}

// A status symbol drawn in its status colour, one caption line high.
class StatusSymbol final : public QWidget {
public:
    StatusSymbol(Theme::Status status, QWidget* parent) : QWidget(parent), status_(status) {
        const int side = PopoverText::lineHeight(Theme::Typography::caption());
        setFixedSize(side, side);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolImages::paint(p, Theme::symbolName(status_), QRectF(rect()),
                            toQColor(Theme::color(status_), ApplicationAppearance::current()));
    }

private:
    Theme::Status status_;
};

QWidget* placeholderText(QWidget* parent) {
    return new TextLine(placeholder(), Theme::Typography::body(), Tone::secondary, parent);
}

// The tables' common frame: a caption header (hidden from assistive tools),
// a divider, then rows; the first column takes the remaining width, the
// numeric columns are trailing.
class Table {
public:
    Table(QWidget* owner, const std::vector<std::string>& titles, int numericFrom) {
        grid_ = new QGridLayout(owner);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(tableColumnSpacing);
        grid_->setVerticalSpacing(isCompact(owner) ? 4 : 6);
        grid_->setColumnStretch(0, 1);
        numericFrom_ = numericFrom;
        owner_ = owner;
        for (int column = 0; column < static_cast<int>(titles.size()); ++column) {
            auto* title = new TextLine(titles[static_cast<std::size_t>(column)],
                                       Theme::Typography::caption(), Tone::secondary, owner);
            title->setAccessibleName(QString());
            grid_->addWidget(title, 0, column, alignment(column));
        }
        auto* divider = new QFrame(owner);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedHeight(1);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::WindowText, PopoverText::color(Tone::tertiary));
        divider->setPalette(palette);
        grid_->addWidget(divider, 1, 0, 1, static_cast<int>(titles.size()));
        columns_ = static_cast<int>(titles.size());
    }

    Qt::Alignment alignment(int column) const {
        return (column >= numericFrom_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    // A row of cells read as one element.
    void addRow(const std::vector<QWidget*>& cells, const std::string& label,
                const std::string& value) {
        const int row = grid_->rowCount();
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            QWidget* cell = cells[static_cast<std::size_t>(column)];
            grid_->addWidget(cell, row, column, alignment(column));
            if (column == 0) {
                cell->setAccessibleName(qs(label));
                cell->setAccessibleDescription(qs(value));
            } else {
                cell->setAccessibleName(QString());
            }
        }
    }

    void addSpanningRow(QWidget* cell) {
        grid_->addWidget(cell, grid_->rowCount(), 0, 1, columns_, Qt::AlignLeft | Qt::AlignVCenter);
    }

    QWidget* owner() const { return owner_; }

private:
    QGridLayout* grid_ = nullptr;
    QWidget* owner_ = nullptr;
    int numericFrom_ = 1;
    int columns_ = 0;
};

// A name with a caption after it, on one baseline.
QWidget* nameWithCaption(const std::string& name, const std::string& caption, Tone nameTone,
                         bool middleElide, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* nameText = new TextLine(name, Theme::Typography::body(), nameTone, cell);
    if (middleElide) {
        nameText->setElideMode(Qt::ElideMiddle);
    }
    row->addWidget(nameText, 0, Qt::AlignBaseline);
    row->addWidget(new TextLine(caption, Theme::Typography::caption(), Tone::secondary, cell), 0,
                   Qt::AlignBottom);
    row->addStretch(1);
    return cell;
}

QWidget* numberText(const std::string& text, Tone tone, QWidget* parent) {
    return new TextLine(text, digits(Theme::Typography::body()), tone, parent);
}

QWidget* volumeRings(const std::vector<DiskPageState::VolumeRow>& rows,
                     Theme::ChartPalette palette, QWidget* parent) {
    if (rows.empty()) {
        return placeholderText(parent);
    }
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(isCompact(parent) ? 8 : 12);
    // Adaptive columns: as many 132-point columns as the card's width holds,
    // decided once for the width pages usually have beside another card.
    const int columns = std::max<int>(1, std::min<int>(3, static_cast<int>(rows.size())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        auto* cell = new QWidget(grid);
        cell->setMinimumWidth(static_cast<int>(Theme::Disk::ringColumnWidth));
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        const DynamicColor color = row.status ? Theme::color(Theme::status(*row.status))
                                              : Theme::hue(palette, Theme::Metric::disk);
        auto* ring = new RingGauge(row.usedFraction, color, row.usedPercent, "",
                                   Theme::Disk::ringLineWidth, cell);
        const int diameter = static_cast<int>(Theme::Disk::ringDiameter);
        ring->setFixedSize(diameter, diameter);
        stack->addWidget(ring, 0, Qt::AlignHCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* name = new TextLine(row.name, Theme::Typography::body(), Tone::primary, cell);
        texts->addWidget(name, 0, Qt::AlignHCenter);
        auto* freeRow = new QHBoxLayout();
        freeRow->setSpacing(4);
        freeRow->addStretch(1);
        if (row.status) {
            freeRow->addWidget(new StatusSymbol(Theme::status(*row.status), cell), 0,
                               Qt::AlignVCenter);
        }
        freeRow->addWidget(new TextLine(row.free + " free", digits(Theme::Typography::caption()),
                                        Tone::secondary, cell));
        freeRow->addStretch(1);
        texts->addLayout(freeRow);
        stack->addLayout(texts);
        cell->setAccessibleName(qs(row.name));
        cell->setAccessibleDescription(
            qs(row.usedPercent + " used, " + row.free + " free of " + row.capacity));
        const int index = static_cast<int>(i);
        layout->addWidget(cell, index / columns, index % columns, Qt::AlignTop);
    }
    for (int column = 0; column < columns; ++column) {
        layout->setColumnStretch(column, 1);
    }
    return grid;
}

QWidget* volumeTable(const std::vector<DiskPageState::VolumeRow>& rows, QWidget* parent) {
    if (rows.empty()) {
        return placeholderText(parent);
    }
    auto* owner = new QWidget(parent);
    Table table(owner, {"Volume", "Format", "Used", "Free", "Available", "Capacity"}, 2);
    for (const auto& row : rows) {
        table.addRow({nameWithCaption(row.name, row.kind, Tone::primary, false, owner),
                      new TextLine(row.format, Theme::Typography::body(), Tone::secondary, owner),
                      numberText(row.used, Tone::primary, owner),
                      numberText(row.free, Tone::primary, owner),
                      numberText(row.available, Tone::primary, owner),
                      numberText(row.capacity, Tone::primary, owner)},
                     row.name,
                     row.kind + ", " + row.format + ", " + row.used + " used, " + row.free +
                         " free, " + row.available + " available, " + row.capacity + " capacity");
    }
    return owner;
}

QWidget* driveTable(const std::vector<DiskPageState::DriveRow>& rows,
                    const std::optional<DiskPageState::DiskImageSummary>& images,
                    QWidget* parent) {
    auto* owner = new QWidget(parent);
    Table table(owner, {"Drive", "Kind", "Read", "Write"}, 2);
    for (const auto& row : rows) {
        table.addRow({nameWithCaption(row.name, row.device, Tone::primary, true, owner),
                      new TextLine(row.kind, Theme::Typography::body(), Tone::secondary, owner),
                      numberText(row.read, Tone::primary, owner),
                      numberText(row.write, Tone::primary, owner)},
                     row.name,
                     row.kind + ", " + row.device + ", read " + row.read + ", write " + row.write);
    }
    if (images) {
        const std::string count = std::to_string(images->count) + " mounted";
        table.addRow({nameWithCaption("Disk Images", count, Tone::secondary, false, owner),
                      new TextLine("Not in totals", Theme::Typography::body(), Tone::secondary,
                                   owner),
                      numberText(images->read, Tone::secondary, owner),
                      numberText(images->write, Tone::secondary, owner)},
                     "Disk Images",
                     count + ", not in totals, read " + images->read + ", write " + images->write);
    }
    return owner;
}

QWidget* processTable(const std::vector<ProcessesPageState::Row>& rows, bool isLoaded,
                      const DiskPage::IconLookup& icon, QWidget* parent) {
    auto* owner = new QWidget(parent);
    Table table(owner, {"Process", "Read", "Write"}, 1);
    for (const auto& row : rows) {
        auto* nameCell = new QWidget(owner);
        nameCell->setMinimumHeight(processRowHeight);
        auto* line = new QHBoxLayout(nameCell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new ProcessIcon(icon ? icon(row.id) : std::nullopt, false, nameCell), 0,
                        Qt::AlignVCenter);
        auto* name = new TextLine(row.name, Theme::Typography::body(), Tone::primary, nameCell);
        name->setElideMode(Qt::ElideMiddle);
        line->addWidget(name, 1, Qt::AlignVCenter);
        const std::string read =
            DisplayValue::fromByteRate(row.diskRead, ByteScale::decimal).text();
        const std::string write =
            DisplayValue::fromByteRate(row.diskWrite, ByteScale::decimal).text();
        table.addRow({nameCell, numberText(read, Tone::primary, owner),
                      numberText(write, Tone::primary, owner)},
                     row.name, "read " + read + ", write " + write);
    }
    for (int index = static_cast<int>(rows.size()); index < fillerRows; ++index) {
        const std::string text =
            index == 0 ? (isLoaded ? "No disk activity" : "Reading processes\u2026") : " ";
        auto* filler = new TextLine(text, Theme::Typography::body(), Tone::secondary, owner);
        filler->setMinimumHeight(processRowHeight);
        filler->setAccessibleName(index == 0 ? qs(text) : QString());
        table.addSpanningRow(filler);
    }
    return owner;
}

QWidget* column(const std::vector<QWidget*>& blocks, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
    for (QWidget* block : blocks) {
        stack->addWidget(block);
    }
    stack->addStretch(1);  // in a card stretched to its neighbour's height, the blocks stay on top
    return widget;
}

// An icon-theme name or an absolute path, at the row's icon size.
std::optional<QImage> iconImage(const IconRef& ref) {
    const QString name = qs(ref.name);
    QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull()) {
        return std::nullopt;
    }
    QImage image = icon.pixmap(32, 32).toImage();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

ModulePage* DiskPage::makePage(const DiskPageState& state, const ProcessesPageState& processes,
                               const ChartSpec& chart, std::int64_t revision,
                               const IconLookup& icon, QWidget* parent) {
    const auto& sample = state.disk.sample;
    const bool ratesUnavailable = sample && sample->ioUnavailableReason;
    const bool volumesUnavailable = sample && sample->volumesUnavailableReason;
    const Theme::ChartPalette palette = viewEnvironment(parent).chartPalette;

    ModulePage::Content content;
    content.summary = state.summary();
    content.metric = Theme::Metric::disk;
    content.heroes = state.heroes();
    for (const auto& item : state.kpis()) {
        content.kpis.push_back({item.label, item.value, item.swatch});
    }
    if (!ratesUnavailable) {
        content.chart = chart;
    }
    content.revision = static_cast<int>(revision);

    QWidget* detail = nullptr;
    if (!content.summary.unavailableReason) {
        std::vector<QWidget*> blocks;
        if (ratesUnavailable) {
            blocks.push_back(new InlineNotice(
                "Read and write rates are unavailable: " + *sample->ioUnavailableReason,
                "exclamationmark.circle", std::nullopt, {}, parent));
        }
        const auto volumes = state.volumeRows();
        QWidget* volumesContent = volumesUnavailable
                                      ? static_cast<QWidget*>(new UnavailableNotice(
                                            *sample->volumesUnavailableReason, parent))
                                      : volumeRings(volumes, palette, parent);
        QWidget* processContent = nullptr;
        if (processes.unavailableReason) {
            processContent = new UnavailableNotice(*processes.unavailableReason, parent);
        } else {
            processContent = column(
                {processTable(DiskPageState::topDiskProcesses(processes.rows, 5),
                              processes.isLoaded, icon, parent),
                 new Footnote(ratesFootnote, parent)},
                parent);
        }
        blocks.push_back(new CardRow(true, new PageCard(std::string("Volumes"), volumesContent),
                                     new PageCard(std::string("Top Processes"), processContent),
                                     parent));
        const auto drives = state.driveRows();
        if (drives.size() >= 2) {
            blocks.push_back(new PageCard(std::string("Drives"),
                                          driveTable(drives, state.diskImages(), parent)));
        }
        if (!volumesUnavailable) {
            blocks.push_back(new PageCard(
                std::string("Volume List"),
                column({volumeTable(volumes, parent), new Footnote(availableFootnote, parent)},
                       parent)));
        }
        detail = column(blocks, parent);
    }
    return new ModulePage(std::move(content), detail, parent);
}

DiskPage::DiskPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<DiskPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto redraw = [](DiskPage*& page) { page->rebuild(); };
    tokens_.push_back(session_.disk->observeRevision(self_, redraw));
    tokens_.push_back(session_.processList->observeRevision(self_, redraw));
    rebuild();
}

DiskPage::~DiskPage() = default;

void DiskPage::rebuild() {
    int scroll = 0;
    if (page_) {
        scroll = page_->verticalScrollBar()->value();
    }
    const ChartSpec chart =
        DiskPageState::chartSpec(session_.models(), viewEnvironment(this).chartPalette);
    const auto* models = &session_.models();
    IconLookup icon = [models](const ProcessRowID& id) -> std::optional<QImage> {
        if (!models->processList) {
            return std::nullopt;
        }
        const auto ref = models->processList->icon(id);
        return ref ? iconImage(*ref) : std::nullopt;
    };
    ModulePage* next = makePage(session_.disk->value(), session_.processList->value(), chart,
                                session_.disk->revision(), icon, this);
    layout()->addWidget(next);
    if (page_) {
        layout()->removeWidget(page_);
        page_->deleteLater();
    }
    page_ = next;
    if (scroll > 0) {
        // The new page knows its height only after its first layout pass.
        QPointer<ModulePage> guard(next);
        QTimer::singleShot(0, next, [guard, scroll] {
            if (guard) {
                guard->verticalScrollBar()->setValue(scroll);
            }
        });
    }
}

}  // namespace quillmere
