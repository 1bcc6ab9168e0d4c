/*
 * Builds a small dialog from top to bottom in one constructor: icon, name, version line and a
 * centred OK button. The icon and the version are left out when they come back empty, so the
 * layout closes up around them. The text is set once and not refreshed; Qt's parent ownership
 * deletes the child widgets with the box.
 */
#include "App/Shell/Qt/AboutBox.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "App/SharedViews/Qt/DialogTitle.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/Shell/UpdateConfiguration.h"
#include "DesignSystem/Qt/ApplicationIcon.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Rounds up, so a fractional measure never loses part of a pixel: 12.5 becomes 13 and 12.0 stays
// 12.
int px(double points) {
    return static_cast<int>(std::ceil(points));
}

QLabel* centredLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    const QString name = QStringLiteral("Quillmere");
    setWindowTitle(QStringLiteral("About ") + name);
    setAccessibleName(windowTitle());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(px(Theme::Space::xl), px(Theme::Space::xl), px(Theme::Space::xl),
                              px(Theme::Space::l));
    stack->setSpacing(px(Theme::Space::s));

    // A null icon adds no label at all, rather than an empty square of iconSize.
    if (const QIcon icon = applicationIcon(); !icon.isNull()) {
        auto* image = new QLabel(this);
        const int side = px(Theme::Welcome::iconSize);
        image->setPixmap(icon.pixmap(side, side));
        image->setFixedSize(side, side);
        stack->addWidget(image, 0, Qt::AlignHCenter);
    }
    auto* title = centredLabel(name, Theme::Typography::title(), this);
    title->setObjectName(QStringLiteral("aboutName"));
    stack->addWidget(title);
    // The build's version, the one `quillmere --version` prints and the
    // application object carries.
    if (const QString version = aboutVersion(); !version.isEmpty()) {
        auto* line =
            centredLabel(QStringLiteral("Version ") + version, Theme::Typography::body(), this);
        line->setObjectName(QStringLiteral("aboutVersion"));
        PopoverText::setTone(*line, PopoverText::Tone::secondary);
        stack->addWidget(line);
    }
    stack->addSpacing(px(Theme::Space::s));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    stack->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    // Never narrower than its title needs in a title bar, nor than a popover.
    setMinimumWidth(
        std::max(DialogTitle::barWidth(windowTitle()), px(Theme::Layout::popoverWidth)));
}

QString AboutBox::aboutVersion() {
    const std::string_view version = UpdateConfiguration::buildAppVersion();
    // The length is passed along because a string_view need not end in a null character; an empty
    // version gives an empty QString, which the constructor tests for.
    return QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size()));
}

}  // namespace quillmere
