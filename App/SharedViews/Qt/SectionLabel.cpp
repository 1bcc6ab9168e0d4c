/*
 * Sets up a TextLine with a fixed font and tone, and gives it its own accessible role. The role
 * comes from a factory that the first label registers with Qt for the whole process.
 */
#include "App/SharedViews/Qt/SectionLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

// Assistive tools read a section label as a heading.
QAccessibleInterface* headingAccessible(const QString&, QObject* object) {
    // Qt offers the factory other objects as well; returning null leaves those to other factories.
    if (auto* label = qobject_cast<SectionLabel*>(object)) {
        return new QAccessibleWidget(label, QAccessible::Heading);
    }
    return nullptr;
}

}  // namespace

SectionLabel::SectionLabel(std::string text, QWidget* parent)
    : TextLine(std::move(text),
               PopoverText::withWeight(Theme::Typography::caption(), QFont::Medium),
               PopoverText::Tone::secondary, parent) {
    // A static initializer runs once, so later labels don't register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(headingAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace quillmere
