/*
 * Builds a dialog that lists the widget configurations, each with one button per supported family
 * whose icon is a rendered preview. The constructor creates the buttons and stores a render
 * request beside each; drawPreviews() later turns those requests into icons, and fitScreen()
 * measures the result to size the window. Palette changes and show events lead back to
 * drawPreviews(), which returns early while the appearance and pixel ratio it last drew for still
 * hold. Clicking a preview passes its configuration and family to the callback given by the
 * caller.
 */
#include "Widgets/Qt/AddWidgetGallery.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/DynamicPalette.h"
#include "DesignSystem/Qt/ScreenFit.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "Widgets/Qt/WidgetRenderer.h"
#include "Widgets/TimelineProviders.h"

namespace quillmere {
namespace {

QString text(std::string_view s) {
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString familyTitle(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::small:
            return QStringLiteral("Small");
        case WidgetFamily::medium:
            return QStringLiteral("Medium");
        case WidgetFamily::large:
            return QStringLiteral("Large");
    }
    return {};
}

}  // namespace

AddWidgetGallery::AddWidgetGallery(double now, const std::optional<WidgetSnapshotStore>& store,
                                   Add add, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Add Widget"));
    // The previews scroll: the large overview alone is about as tall as a
    // laptop screen under a panel leaves room for.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(static_cast<int>(Theme::Space::l));
    // Previews show the sample, as the placeholder of a newly placed widget.
    const std::optional<WidgetSnapshotFile> machine = store ? store->read() : std::nullopt;
    // One entry serves all the previews, so they share the same data and date.
    const auto entry = OverviewProvider::placeholder(now, store);
    for (const auto& configuration : QuillmereWidgets::widgets()) {
        auto* name = new QLabel(text(configuration.displayName));
        name->setTextFormat(Qt::PlainText);
        name->setFont(Theme::Typography::headline());
        auto* description = new QLabel(text(configuration.description));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        layout->addWidget(name);
        layout->addWidget(description);
        // Only the overview shows power and the thermal state.
        if (configuration.widget == WidgetConfiguration::Widget::overview) {
            if (const auto note = previewOmissionNote(machine)) {
                auto* omission = new QLabel(text(*note));
                omission->setObjectName(QStringLiteral("omissionNote"));
                omission->setTextFormat(Qt::PlainText);
                omission->setWordWrap(true);
                omission->setFont(Theme::Typography::caption());
                DynamicPalette::setColor(*omission, QPalette::WindowText,
                                         DynamicColor::system(&SystemColors::secondaryLabel));
                layout->addWidget(omission);
            }
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(static_cast<int>(Theme::Space::l));
        for (auto family : configuration.supportedFamilies) {
            auto* button = new QToolButton;
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setText(familyTitle(family));
            button->setAutoRaise(true);
            button->setAccessibleName(text(configuration.displayName) + QStringLiteral(", ") +
                                      familyTitle(family));
            // The click handler keeps only this address, so the configuration has to live at least
            // as long as the button. The callback itself is copied into each handler and may be
            // empty.
            const auto* chosen = &configuration;
            connect(button, &QToolButton::clicked, this, [add, chosen, family] {
                if (add) {
                    add(*chosen, family);
                }
            });
            row->addWidget(button, 0, Qt::AlignBottom);
            // The request holds what a redraw needs, so a later change of appearance renders again
            // without going back to the store.
            previews_.push_back(
                {button, WidgetRenderRequest{configuration.widget, family, WidgetValueKind::cpu,
                                             entry.file, entry.date}});
        }
        // Takes up the spare width, so the buttons stay together at the leading edge of the row.
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);

    scrollArea_ = new QScrollArea;
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    // The content is resized with the viewport, and fitScreen() gives the area a minimum width
    // that holds all of it plus the vertical bar.
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setWidget(content);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The outer layout has no side margins, so the scroll area reaches the window's edges; the
    // button row takes over the content's side margins to line up with it.
    const QMargins margins = layout->contentsMargins();
    buttons->setContentsMargins(margins.left(), 0, margins.right(), 0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, margins.bottom());
    outer->addWidget(scrollArea_, 1);
    outer->addWidget(buttons);
    // The icons come before the measuring: the buttons' size hints, and through them the window's
    // size, depend on the icon sizes set here.
    drawPreviews();
    fitScreen();
}

void AddWidgetGallery::fitScreen() {
    // As wide as the previews with room for the scroll bar, so nothing is
    // ever cut at the side; as short as a small screen needs.
    // Polished first: the previews' sizes are their style's until then.
    ensurePolished();
    // Brings the layout up to date now; otherwise it would wait for a posted event and the hint
    // read next could be stale.
    scrollArea_->widget()->layout()->activate();
    const QSize whole = scrollArea_->widget()->sizeHint();
    // Content 900 high gets a minimum height of 240 and scrolls below its full height; content
    // only 200 high gets 200, so no empty space is forced.
    scrollArea_->setMinimumSize(
        whole.width() + scrollArea_->verticalScrollBar()->sizeHint().width(),
        std::min(whole.height(), minimumPreviewHeight));
    // Everything when the screen has room, else as tall as its usable area
    // allows with the window manager's title bar, inside that area.
    const int chrome = sizeHint().height() - scrollArea_->sizeHint().height();
    ScreenFit::place(*this, QSize(minimumSizeHint().width(), whole.height() + chrome),
                     minimumSizeHint(), false);
}

void AddWidgetGallery::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        drawPreviews();
    }
}

void AddWidgetGallery::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The pixel ratio may differ from the one the constructor drew for, once the window is on its
    // screen.
    drawPreviews();
}

void AddWidgetGallery::drawPreviews() {
    const Appearance appearance = ApplicationAppearance::current();
    const double scale = devicePixelRatioF();
    // The stored appearance is empty until the first drawing, so the first call gets past this
    // test.
    if (drawnAppearance_ == appearance && drawnScale_ == scale) {
        return;
    }
    drawnAppearance_ = appearance;
    drawnScale_ = scale;
    for (const Preview& preview : previews_) {
        const QImage image = WidgetRenderer::render(preview.request, appearance, scale);
        preview.button->setIcon(QIcon(QPixmap::fromImage(image)));
        // Icon sizes are in device-independent pixels: an image 340 pixels wide with a ratio of 2
        // gives an icon 170 wide. Using the raw pixel size would double the button on such a
        // screen.
        preview.button->setIconSize(image.deviceIndependentSize().toSize());
    }
}

}  // namespace quillmere
