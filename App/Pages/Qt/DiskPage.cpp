/*
 * Turns the session's disk sample and process list into the widgets of the Disk section and
 * refills them as new revisions come in. The first rebuild() goes through makePage(), later ones
 * through updatePage(); both take header, figures and chart from pageContent() and then call
 * DiskDetail::update() for the cards below. DiskDetail passes rows on to the rings, the process
 * lines and the tables, and uses OneOf to swap between a notice, an empty text and the real
 * content. Cards that may not be needed are made late and then hidden rather than destroyed, so
 * the detail's pointers to them are null until their first use.
 */
#include "App/Pages/Qt/DiskPage.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/PageValueTexts.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageTable.h"
#include "App/Desktop/Qt/RingGauge.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/ProcessIcon.h"
#include "App/SharedViews/Qt/ShowIf.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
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

using PageValueTexts::placeholder;

using PopoverText::Tone;

const std::string ratesFootnote = std::string(
                                      "Rates are averaged over 2 seconds. Processes owned by the "
                                      "system are not listed; their reads and") +
                                  " " + "writes still count in the totals.";
// Both columns are statvfs's f_bavail: Linux frees no purgeable space for
// an important write, so the two figures differ only in when they were read.
const std::string availableFootnote =
    "Available matches Free on Linux, which keeps no purgeable space to add to it: both are the "
    "space your apps may still write, without the blocks reserved for the system. Available is "
    "measured once a minute while this page is open.";

constexpr int tableColumnSpacing = 16;
// Used both as the grid's spacing and in ringColumns(); the column count matches the room the
// rings really take only while both read this constant.
constexpr int ringColumnSpacing = 16;
constexpr int processRowHeight = 16;
// The number of lines ProcessRows makes. DiskDetail::update() asks for the same number of
// processes with a literal 5, and a row beyond this count would have no line to appear in.
constexpr int fillerRows = 5;

bool isCompact(const QWidget* widget) {
    return viewEnvironment(widget).density == Theme::Density::compact;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Equal digit widths keep a figure from shifting sideways when its value changes between samples.
QFont digits(const QFont& font) {
    return PopoverText::monospacedDigits(font);
}

// A status symbol drawn in its status colour, one caption line high.
class StatusSymbol final : public QWidget {
public:
    StatusSymbol(Theme::Status status, QWidget* parent) : QWidget(parent), status_(status) {
        const int side = PopoverText::lineHeight(Theme::Typography::caption());
        setFixedSize(side, side);
        // The symbol has no name of its own; VolumeRings::fill() puts the volume's figures into
        // the description of the whole cell.
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Colour and appearance are looked up at paint time instead of being stored, so a repaint
        // after an appearance change is enough to bring the symbol up to date.
        SymbolImages::paint(p, Theme::symbolName(status_), QRectF(rect()),
                            toQColor(Theme::color(status_), ApplicationAppearance::current()));
    }

private:
    Theme::Status status_;
};

QWidget* placeholderText(QWidget* parent) {
    return new TextLine(placeholder(), Theme::Typography::body(), Tone::secondary, parent);
}

// Shows one of its children at a time, filling its place.
class OneOf final : public QWidget {
public:
    explicit OneOf(QWidget* parent) : QWidget(parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
    }

    // The view is hidden as it is added, so the container stays blank until show() is called with
    // one of its views. The pointer comes back with its own type, which lets the caller keep it
    // for refilling.
    template <class View>
    View* add(View* view) {
        layout()->addWidget(view);
        view->hide();
        return view;
    }

    // Hides QWidget::show() by name, so on a OneOf the plain call without an argument does not
    // compile. A widget that was never added matches no child, and all the children end up hidden.
    void show(QWidget* shown) {
        for (int i = 0; i < layout()->count(); ++i) {
            QWidget* child = layout()->itemAt(i)->widget();
            // isVisibleTo(this) tells whether the child would show if this container did;
            // isVisible() would be false for every child as long as the page itself is not on
            // screen. Children already in the right state are left alone, which spares the layout
            // needless work.
            if (child && child->isVisibleTo(this) != (child == shown)) {
                child->setVisible(child == shown);
            }
        }
    }
};

// The volumes as rings in as many columns of at least 132 points as the
// width holds, all columns equally wide; a new sample refills the rings, a
// new width moves them between columns.
class VolumeRings final : public QWidget {
public:
    VolumeRings(Theme::ChartPalette palette, QWidget* parent) : QWidget(parent), palette_(palette) {
        setObjectName(QStringLiteral("volumeRings"));
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(ringColumnSpacing);
        grid_->setVerticalSpacing(isCompact(parent) ? 8 : 12);
        // The width sets the columns, so the columns must not set the
        // smallest width: the card could never narrow again.
        grid_->setSizeConstraint(QLayout::SetNoConstraint);
    }

    // Unchanged rows cost one comparison. When only the contents differ, cells are refilled by
    // index, so a cell may go from one volume to another; when the number of rows differs, all
    // cells are made anew.
    void setRows(const std::vector<DiskPageState::VolumeRow>& rows) {
        if (rows == rows_) {
            return;
        }
        if (rows.size() != cells_.size()) {
            for (Cell& cell : cells_) {
                // Deleting the cell's widget also takes it out of the grid and destroys the ring,
                // symbols and texts inside it. The other pointers in the Cell dangle from here
                // until the vector is cleared.
                delete cell.widget;
            }
            cells_.clear();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                cells_.push_back(makeCell());
            }
            // ringColumns() returns at least 1, so 0 can never equal its result. Without this
            // reset place() would return early at an unchanged width and the new cells would never
            // get into the grid.
            columns_ = 0;
            place(DiskPage::ringColumns(width()));
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            fill(cells_[i], rows[i]);
        }
        rows_ = rows;
    }

    // One ring column is enough as a minimum width. The height is what the grid needs in its
    // present arrangement, so it grows as the rings are stacked in fewer columns.
    QSize minimumSizeHint() const override {
        return {static_cast<int>(Theme::Disk::ringColumnWidth), grid_->minimumSize().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(DiskPage::ringColumns(width()));
    }

private:
    // The widget is the parent of the other parts and destroys them with it; they are kept here
    // only so that fill() can reach them.
    struct Cell {
        QWidget* widget = nullptr;
        RingGauge* ring = nullptr;
        TextLine* name = nullptr;
        StatusSymbol* elevated = nullptr;
        StatusSymbol* high = nullptr;
        TextLine* free = nullptr;
    };

    Cell makeCell() {
        Cell cell;
        cell.widget = new QWidget(this);
        cell.widget->setMinimumWidth(static_cast<int>(Theme::Disk::ringColumnWidth));
        auto* stack = new QVBoxLayout(cell.widget);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        cell.ring = new RingGauge(std::nullopt, Theme::hue(palette_, Theme::Metric::disk), "", "",
                                  Theme::Disk::ringLineWidth, cell.widget);
        const int diameter = static_cast<int>(Theme::Disk::ringDiameter);
        cell.ring->setFixedSize(diameter, diameter);
        stack->addWidget(cell.ring, 0, Qt::AlignHCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        cell.name = new TextLine("", Theme::Typography::body(), Tone::primary, cell.widget);
        texts->addWidget(cell.name, 0, Qt::AlignHCenter);
        auto* freeRow = new QHBoxLayout();
        freeRow->setSpacing(4);
        // This stretch and the one at the end of the row keep symbol and text centred together
        // under the ring, whether or not a symbol is showing.
        freeRow->addStretch(1);
        // Both symbols are made up front with fixed statuses, and fill() shows at most one of
        // them. That way a change of status changes visibility and creates no widget.
        cell.elevated = new StatusSymbol(Theme::status(StatusLevel::elevated), cell.widget);
        cell.high = new StatusSymbol(Theme::status(StatusLevel::high), cell.widget);
        freeRow->addWidget(cell.elevated, 0, Qt::AlignVCenter);
        freeRow->addWidget(cell.high, 0, Qt::AlignVCenter);
        cell.free =
            new TextLine("", digits(Theme::Typography::caption()), Tone::secondary, cell.widget);
        freeRow->addWidget(cell.free);
        freeRow->addStretch(1);
        texts->addLayout(freeRow);
        stack->addLayout(texts);
        return cell;
    }

    void fill(Cell& cell, const DiskPageState::VolumeRow& row) {
        // A volume with a status takes that status's colour; one without takes the disk hue of the
        // chart palette.
        const DynamicColor color = row.status ? Theme::color(Theme::status(*row.status))
                                              : Theme::hue(palette_, Theme::Metric::disk);
        cell.ring->setContent(row.usedFraction, color, row.usedPercent, "");
        cell.name->setText(row.name);
        showIf(cell.elevated, row.status == StatusLevel::elevated);
        // Any status other than elevated shows the second symbol. With no status both conditions
        // are false, since an empty optional never equals a value, and neither symbol shows.
        showIf(cell.high, row.status && *row.status != StatusLevel::elevated);
        cell.free->setText(row.free + " free");
        // The cell speaks for everything inside it, so name and figures are read together as one
        // item.
        AccessibleElement::setLiveName(*cell.widget, qs(row.name));
        AccessibleElement::setLiveDescription(
            *cell.widget, qs(row.usedPercent + " used, " + row.free + " free of " + row.capacity));
    }

    // Puts the cells in `columns` columns, row by row.
    void place(int columns) {
        // A resize that still fits the same number of columns ends here, without touching the
        // layout.
        if (columns == columns_) {
            return;
        }
        for (const Cell& cell : cells_) {
            grid_->removeWidget(cell.widget);
        }
        // The loop covers the old columns as well as the new ones, because QGridLayout keeps a
        // column's stretch and minimum width after its cells are gone. Going from 4 columns to 2,
        // columns 2 and 3 are set back to 0; otherwise they would go on claiming width.
        for (int column = 0; column < std::max(columns, columns_); ++column) {
            const bool used = column < columns;
            grid_->setColumnStretch(column, used ? 1 : 0);
            grid_->setColumnMinimumWidth(column,
                                         used ? static_cast<int>(Theme::Disk::ringColumnWidth) : 0);
        }
        columns_ = columns;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const int index = static_cast<int>(i);
            // Cells fill row by row: with 3 columns, the cell at index 4 goes to row 1, column 1.
            // The division relies on a count of at least 1, which ringColumns() guarantees.
            grid_->addWidget(cells_[i].widget, index / columns, index % columns, Qt::AlignTop);
        }
        // Fewer or more rows: the card around them is laid out again.
        updateGeometry();
    }

    Theme::ChartPalette palette_;
    QGridLayout* grid_;
    std::vector<Cell> cells_;
    // The number of columns the cells stand in now; 0 means that they have not been placed yet.
    int columns_ = 0;
    // The rows shown last, kept so that setRows() can tell whether anything changed.
    std::vector<DiskPageState::VolumeRow> rows_;
};

// The cells must stay in the order of the column titles given to the volume PageTable in
// DiskDetail::update(). After them come the volume's name and a text that names each figure, since
// the bare cell values do not say which is which.
std::vector<PageTable::Row> volumeTableRows(const std::vector<DiskPageState::VolumeRow>& rows) {
    std::vector<PageTable::Row> out;
    for (const auto& row : rows) {
        out.push_back({{{row.name, row.kind, Tone::primary, false, false},
                        {row.format, std::nullopt, Tone::secondary, false, false},
                        {row.used, std::nullopt, Tone::primary, true, false},
                        {row.free, std::nullopt, Tone::primary, true, false},
                        {row.available, std::nullopt, Tone::primary, true, false},
                        {row.capacity, std::nullopt, Tone::primary, true, false}},
                       row.name,
                       row.kind + ", " + row.format + ", " + row.used + " used, " + row.free +
                           " free, " + row.available + " available, " + row.capacity +
                           " capacity"});
    }
    return out;
}

// Cells follow the order of the titles Drive, Kind, Read, Write set in DiskDetail::update(). Disk
// images are summed up in one closing row that is not a drive: the caller counts only driveRows()
// when it decides whether to show the table, so images alone never bring it up.
std::vector<PageTable::Row> driveTableRows(
    const std::vector<DiskPageState::DriveRow>& rows,
    const std::optional<DiskPageState::DiskImageSummary>& images) {
    std::vector<PageTable::Row> out;
    for (const auto& row : rows) {
        out.push_back(
            {{{row.name, row.device, Tone::primary, false, true},
              {row.kind, std::nullopt, Tone::secondary, false, false},
              {row.read, std::nullopt, Tone::primary, true, false},
              {row.write, std::nullopt, Tone::primary, true, false}},
             row.name,
             row.kind + ", " + row.device + ", read " + row.read + ", write " + row.write});
    }
    if (images) {
        const std::string count = std::to_string(images->count) + " mounted";
        out.push_back(
            {{{"Disk Images", count, Tone::secondary, false, false},
              {"Not in totals", std::nullopt, Tone::secondary, false, false},
              {images->read, std::nullopt, Tone::secondary, true, false},
              {images->write, std::nullopt, Tone::secondary, true, false}},
             "Disk Images",
             count + ", not in totals, read " + images->read + ", write " + images->write});
    }
    return out;
}

// The busiest processes by disk I/O, always five lines tall: the lines are
// kept and refilled, the first empty one saying why it is empty.
class ProcessRows final : public QWidget {
public:
    explicit ProcessRows(QWidget* parent) : QWidget(parent) {
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(tableColumnSpacing);
        grid->setVerticalSpacing(isCompact(parent) ? 4 : 6);
        grid->setColumnStretch(0, 1);
        const char* titles[] = {"Process", "Read", "Write"};
        for (int column = 0; column < 3; ++column) {
            auto* title =
                new TextLine(titles[column], Theme::Typography::caption(), Tone::secondary, this);
            // The titles are silent because the description of a filled line already says "read"
            // and "write" in front of the figures.
            title->setAccessibleName(QString());
            grid->addWidget(title, 0, column,
                            (column > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedHeight(1);
        PopoverText::setTone(*divider, Tone::tertiary);
        grid->addWidget(divider, 1, 0, 1, 3);
        for (int index = 0; index < fillerRows; ++index) {
            Line line;
            line.name = new QWidget(this);
            // A hidden icon takes no room in the layout, so the minimum height keeps a line
            // without one from shrinking below the set row height.
            line.name->setMinimumHeight(processRowHeight);
            auto* row = new QHBoxLayout(line.name);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            line.icon = new ProcessIcon(std::nullopt, false, line.name);
            row->addWidget(line.icon, 0, Qt::AlignVCenter);
            line.text = new TextLine("", Theme::Typography::body(), Tone::primary, line.name);
            // Eliding in the middle keeps both the beginning and the end of a long process name
            // readable.
            line.text->setElideMode(Qt::ElideMiddle);
            row->addWidget(line.text, 1, Qt::AlignVCenter);
            line.read = new TextLine("", digits(Theme::Typography::body()), Tone::primary, this);
            line.write = new TextLine("", digits(Theme::Typography::body()), Tone::primary, this);
            // The two figures are silent on their own; setRows() puts them into the description of
            // the line's name widget.
            line.read->setAccessibleName(QString());
            line.write->setAccessibleName(QString());
            grid->addWidget(line.name, index + 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
            grid->addWidget(line.read, index + 2, 1, Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(line.write, index + 2, 2, Qt::AlignRight | Qt::AlignVCenter);
            lines_.push_back(line);
        }
    }

    // Walks the fixed lines, not the rows: rows beyond the last line are ignored, and lines beyond
    // the last row are emptied. Name, description, icon and tone are set in both branches, because
    // a line may have held a process in the previous update.
    void setRows(const std::vector<ProcessesPageState::Row>& rows, bool isLoaded,
                 const DiskPage::IconLookup& icon) {
        for (std::size_t index = 0; index < lines_.size(); ++index) {
            Line& line = lines_[index];
            if (index < rows.size()) {
                const auto& row = rows[index];
                const std::string read =
                    DisplayValue::fromByteRate(row.diskRead, ByteScale::decimal).text();
                const std::string write =
                    DisplayValue::fromByteRate(row.diskWrite, ByteScale::decimal).text();
                showIf(line.icon, true);
                // The lookup may be an empty std::function, and calling one throws, so it is
                // tested first.
                line.icon->setIcon(icon ? icon(row.id) : std::nullopt, false);
                line.text->setText(row.name);
                line.text->setTone(Tone::primary);
                line.read->setText(read);
                line.write->setText(write);
                AccessibleElement::setLiveName(*line.name, qs(row.name));
                AccessibleElement::setLiveDescription(*line.name,
                                                      qs("read " + read + ", write " + write));
            } else {
                const std::string text =
                    index == 0 ? (isLoaded ? "No disk activity" : "Reading processes\u2026") : " ";
                showIf(line.icon, false);
                line.text->setText(text);
                line.text->setTone(Tone::secondary);
                line.read->setText("");
                line.write->setText("");
                AccessibleElement::setLiveName(*line.name, index == 0 ? qs(text) : QString());
                AccessibleElement::setLiveDescription(*line.name, QString());
            }
        }
    }

private:
    struct Line {
        QWidget* name = nullptr;
        ProcessIcon* icon = nullptr;
        TextLine* text = nullptr;
        TextLine* read = nullptr;
        TextLine* write = nullptr;
    };
    // Filled once in the constructor; its size stays at fillerRows and only the contents of the
    // widgets change.
    std::vector<Line> lines_;
};

// Adding a block to the layout makes it a child of the new widget, so whatever parent it was
// created with is replaced here and the column owns it from then on.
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

// Everything under the Disk page's chart, kept from frame to frame: each
// block is made the first time it is needed and then refilled or hidden.
class DiskDetail final : public QWidget {
public:
    explicit DiskDetail(QWidget* parent) : QWidget(parent) {
        stack_ = new QVBoxLayout(this);
        stack_->setContentsMargins(0, 0, 0, 0);
        stack_->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
        const Theme::ChartPalette palette = viewEnvironment(parent).chartPalette;

        volumes_ = new OneOf(this);
        volumesNotice_ = volumes_->add(new UnavailableNotice("", volumes_));
        volumesEmpty_ = volumes_->add(placeholderText(volumes_));
        rings_ = volumes_->add(new VolumeRings(palette, volumes_));

        processes_ = new OneOf(this);
        processesNotice_ = processes_->add(new UnavailableNotice("", processes_));
        processRows_ = new ProcessRows(processes_);
        // Rows and footnote are wrapped together as one view, so the footnote disappears with the
        // rows when the notice takes their place.
        processList_ = processes_->add(
            column({processRows_, new Footnote(ratesFootnote, processes_)}, processes_));

        stack_->addWidget(new CardRow(true, new PageCard(std::string("Volumes"), volumes_),
                                      new PageCard(std::string("Top Processes"), processes_),
                                      this));
        // This stretch has to remain the last item: update() inserts later cards at count() - 1,
        // which means directly before it.
        stack_->addStretch(1);
    }

    // Rates, volumes and processes can each be unavailable without the others, so they are handled
    // separately and a failure in one leaves the other blocks working. A state without a sample
    // counts as having no reason, not as a failure.
    void update(const DiskPageState& state, const ProcessesPageState& processes,
                const DiskPage::IconLookup& icon) {
        const auto& sample = state.disk.sample;
        const std::optional<std::string> ratesReason =
            sample ? sample->ioUnavailableReason : std::nullopt;
        const std::optional<std::string> volumesReason =
            sample ? sample->volumesUnavailableReason : std::nullopt;

        // The notice is replaced only when its reason changes, so repeated samples with the same
        // reason leave the widget in place.
        if (ratesReason != ratesReason_) {
            delete ratesNotice_;
            ratesNotice_ = nullptr;
            if (ratesReason) {
                ratesNotice_ =
                    new InlineNotice("Read and write rates are unavailable: " + *ratesReason,
                                     "exclamationmark.circle", std::nullopt, {}, this);
                // Goes above the card row and moves every later item down by one, which is why the
                // insertions further down work out their index instead of using a fixed one.
                stack_->insertWidget(0, ratesNotice_);
            }
            ratesReason_ = ratesReason;
        }

        const auto volumes = state.volumeRows();
        // A stated reason takes precedence over an empty list: the placeholder is for a sample, or
        // a missing one, that gives no reason for having no volumes.
        if (volumesReason) {
            volumesNotice_->setReason(*volumesReason);
            volumes_->show(volumesNotice_);
        } else if (volumes.empty()) {
            volumes_->show(volumesEmpty_);
        } else {
            rings_->setRows(volumes);
            volumes_->show(rings_);
        }

        if (processes.unavailableReason) {
            processesNotice_->setReason(*processes.unavailableReason);
            processes_->show(processesNotice_);
        } else {
            processRows_->setRows(DiskPageState::topDiskProcesses(processes.rows, 5),
                                  processes.isLoaded, icon);
            processes_->show(processList_);
        }

        const auto drives = state.driveRows();
        // The card is made when a second drive first appears. After that it is hidden when the
        // count drops below two and shown again when it rises, never made twice.
        if (drives.size() >= 2 && !drivesTable_) {
            drivesTable_ = new PageTable({"Drive", "Kind", "Read", "Write"}, 2, this);
            drivesCard_ = new PageCard(std::string("Drives"), drivesTable_);
            // Before the volume list when it exists, else before the closing stretch.
            const int at = volumeListCard_ ? stack_->indexOf(volumeListCard_) : stack_->count() - 1;
            // With the card row, the volume list and the stretch in the layout, the index is 1;
            // without the volume list it is 2 - 1 = 1 as well, just ahead of the stretch. A rates
            // notice raises both by one.
            stack_->insertWidget(at, drivesCard_);
        }
        if (drivesTable_) {
            // Below two drives the table keeps its old rows, which nobody sees because the card is
            // hidden in the next step.
            if (drives.size() >= 2) {
                drivesTable_->setRows(driveTableRows(drives, state.diskImages()));
            }
            showIf(drivesCard_, drives.size() >= 2);
        }

        // The card is not built while volumes are unavailable, so all the volumeList pointers may
        // be null below; the test on volumeListCard_ covers them, as they are set together.
        if (!volumesReason && !volumeListCard_) {
            volumeList_ = new OneOf(this);
            volumeListEmpty_ = volumeList_->add(placeholderText(volumeList_));
            volumeTable_ = volumeList_->add(new PageTable(
                {"Volume", "Format", "Used", "Free", "Available", "Capacity"}, 2, volumeList_));
            volumeListCard_ =
                new PageCard(std::string("Volume List"),
                             column({volumeList_, new Footnote(availableFootnote, this)}, this));
            stack_->insertWidget(stack_->count() - 1, volumeListCard_);
        }
        if (volumeListCard_) {
            if (volumes.empty()) {
                volumeList_->show(volumeListEmpty_);
            } else {
                volumeTable_->setRows(volumeTableRows(volumes));
                volumeList_->show(volumeTable_);
            }
            // With a reason set, the Volumes card above already shows it, so the whole list card
            // is hidden.
            showIf(volumeListCard_, !volumesReason);
        }
    }

private:
    QVBoxLayout* stack_;
    // The reason shown at present. It is set exactly when ratesNotice_ is not null, and update()
    // must change both together.
    std::optional<std::string> ratesReason_;
    InlineNotice* ratesNotice_ = nullptr;
    OneOf* volumes_;
    UnavailableNotice* volumesNotice_;
    QWidget* volumesEmpty_;
    VolumeRings* rings_;
    OneOf* processes_;
    UnavailableNotice* processesNotice_;
    ProcessRows* processRows_;
    QWidget* processList_;
    // Set together with drivesTable_ and null until a state with two or more drives arrives.
    PageCard* drivesCard_ = nullptr;
    PageTable* drivesTable_ = nullptr;
    PageCard* volumeListCard_ = nullptr;
    OneOf* volumeList_ = nullptr;
    QWidget* volumeListEmpty_ = nullptr;
    PageTable* volumeTable_ = nullptr;
};

// An icon-theme name or an absolute path, at the row's icon size.
std::optional<QImage> iconImage(const IconRef& ref) {
    const QString name = qs(ref.name);
    // A theme name is looked up in the current icon theme, and a name the theme lacks gives a null
    // icon; an absolute path is taken as an image file.
    QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull()) {
        return std::nullopt;
    }
    QImage image = icon.pixmap(32, 32).toImage();
    // An icon built from a file name is not null even when the file cannot be read; that failure
    // shows up only here, as an empty image.
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

namespace {

// Shared by makePage() and updatePage(), so a new page and a refreshed one cannot differ in what
// they show for the same state.
ModulePage::Content pageContent(const DiskPageState& state, const ChartSpec& chart,
                                std::int64_t revision) {
    const auto& sample = state.disk.sample;
    ModulePage::Content content;
    content.summary = state.summary();
    content.metric = Theme::Metric::disk;
    content.heroes = state.heroes();
    for (const auto& item : state.kpis()) {
        content.kpis.push_back({item.label, item.value, item.swatch});
    }
    // Only a stated reason drops the chart. Before the first sample there is no reason, so the
    // chart is passed on.
    if (!(sample && sample->ioUnavailableReason)) {
        content.chart = chart;
    }
    content.revision = static_cast<int>(revision);
    return content;
}

}  // namespace

ModulePage* DiskPage::makePage(const DiskPageState& state, const ProcessesPageState& processes,
                               const ChartSpec& chart, std::int64_t revision,
                               const IconLookup& icon, QWidget* parent) {
    // The detail comes first because the page takes it in its constructor. updatePage() later gets
    // it back through page.detail().
    auto* detail = new DiskDetail(parent);
    auto* page = new ModulePage(pageContent(state, chart, revision), detail, parent);
    detail->update(state, processes, icon);
    return page;
}

void DiskPage::updatePage(ModulePage& page, const DiskPageState& state,
                          const ProcessesPageState& processes, const ChartSpec& chart,
                          std::int64_t revision, const IconLookup& icon) {
    page.update(pageContent(state, chart, revision));
    // If the page carries some other detail widget, the cast gives null and only the header,
    // figures and chart are refreshed.
    if (auto* detail = dynamic_cast<DiskDetail*>(page.detail())) {
        detail->update(state, processes, icon);
    }
}

DiskPage::DiskPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<DiskPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both sources trigger the same full redraw. rebuild() reads both states afresh, so it need
    // not know which of them changed.
    auto redraw = [](DiskPage*& page) { page->rebuild(); };
    tokens_.push_back(session_.disk->observeRevision(self_, redraw));
    tokens_.push_back(session_.processList->observeRevision(self_, redraw));
    // Called directly, so that the page exists when the constructor returns, without waiting for a
    // new revision.
    rebuild();
}

DiskPage::~DiskPage() = default;

void DiskPage::rebuild() {
    const ChartSpec chart =
        DiskPageState::chartSpec(session_.models(), viewEnvironment(this).chartPalette);
    const auto* models = &session_.models();
    // The lookup holds the address of the session's models, not a copy, so it must not be kept
    // beyond the life of the session; here it is used during this call to fill the process lines.
    // A missing process list, an unknown icon and an unreadable image all come out as no image.
    IconLookup icon = [models](const ProcessRowID& id) -> std::optional<QImage> {
        if (!models->processList) {
            return std::nullopt;
        }
        const auto ref = models->processList->icon(id);
        return ref ? iconImage(*ref) : std::nullopt;
    };
    if (page_) {
        // In place: the scroll position, focus and widgets stay.
        updatePage(*page_, session_.disk->value(), session_.processList->value(), chart,
                   session_.disk->revision(), icon);
        return;
    }
    // Reached on the first call only, as page_ stays set afterwards. Adding the page to the layout
    // a second time is thereby avoided too.
    page_ = makePage(session_.disk->value(), session_.processList->value(), chart,
                     session_.disk->revision(), icon, this);
    layout()->addWidget(page_);
}

// n columns need n widths and n - 1 gaps, so adding one gap to the width lets a plain division
// count them. With columns of 132 and gaps of 16, a width of 428 gives 444 / 148 = 3, while 427
// gives just under 3 and is rounded down to 2.
int DiskPage::ringColumns(double width) {
    const double column = Theme::Disk::ringColumnWidth;
    const double fitting = std::floor((width + ringColumnSpacing) / (column + ringColumnSpacing));
    // Written as a negation so that a NaN, for which every comparison is false, also ends up as
    // one column. Zero, negative and too narrow widths take the same way out.
    if (!(fitting >= 1)) {
        return 1;
    }
    // The cap keeps the conversion to int within range even for a huge or infinite width.
    return static_cast<int>(std::min(fitting, 1000.0));
}

}  // namespace quillmere
