#include "Widgets/Qt/AddWidgetGallery.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"
#include "Widgets/Qt/WidgetRenderer.h"
#include "Widgets/TimelineProviders.h"

namespace quillmere {
namespace {

QString text(std::string_view s) {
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
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(static_cast<int>(Theme::Space::l));
    // Previews show the sample, as the placeholder of a newly placed widget.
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
        auto* row = new QHBoxLayout;
        row->setSpacing(static_cast<int>(Theme::Space::l));
        for (auto family : configuration.supportedFamilies) {
            auto* button = new QToolButton;
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setText(familyTitle(family));
            button->setAutoRaise(true);
            button->setAccessibleName(text(configuration.displayName) + QStringLiteral(", ") +
                                      familyTitle(family));
            const auto* chosen = &configuration;
            connect(button, &QToolButton::clicked, this, [add, chosen, family] {
                if (add) {
                    add(*chosen, family);
                }
            });
            row->addWidget(button, 0, Qt::AlignBottom);
            previews_.push_back(
                {button, WidgetRenderRequest{configuration.widget, family, WidgetValueKind::cpu,
                                             entry.file, entry.date}});
        }
        row->addStretch(1);
        layout->addLayout(row);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    drawPreviews();
}

void AddWidgetGallery::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        drawPreviews();
    }
}

void AddWidgetGallery::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    drawPreviews();
}

void AddWidgetGallery::drawPreviews() {
    const Appearance appearance = ApplicationAppearance::current();
    const double scale = devicePixelRatioF();
    if (drawnAppearance_ == appearance && drawnScale_ == scale) {
        return;
    }
    drawnAppearance_ = appearance;
    drawnScale_ = scale;
    for (const Preview& preview : previews_) {
        const QImage image = WidgetRenderer::render(preview.request, appearance, scale);
        preview.button->setIcon(QIcon(QPixmap::fromImage(image)));
        preview.button->setIconSize(image.deviceIndependentSize().toSize());
    }
}

}  // namespace quillmere
