/*
 * Lays out one meter row per fan in a column, or a single line of text when there are none. All
 * the work is done in the constructor, so a new reading takes a new FanList.
 */
#include "App/Pages/Qt/FanList.h"

#include <QVBoxLayout>

#include "App/Pages/Qt/SiliconMeterRow.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

FanList::FanList(const std::vector<FanReading>& fans, bool available, DynamicColor color,
                 QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    const bool compact = viewEnvironment(parent).density == Theme::Density::compact;
    stack->setSpacing(compact ? 8 : 12);
    if (fans.empty()) {
        const std::string text =
            available ? std::string("No fans") : std::string(DisplayValue::placeholderText);
        auto* line =
            new TextLine(text, Theme::Typography::body(), PopoverText::Tone::secondary, this);
        line->setAccessibleName(QString::fromStdString(text));
        stack->addWidget(line);
        // Leaves rows_ empty, whichever of the two texts is shown.
        return;
    }
    for (const auto& meter : SiliconPageContent::fanMeters(fans)) {
        // The row ends up a child of this widget, so Qt deletes it; rows_ only borrows the
        // pointer.
        rows_.push_back(siliconMeterRow(meter, color, this));
        stack->addWidget(rows_.back());
    }
}

}  // namespace quillmere
