/*
 * Builds a text line in the caption font at medium weight and secondary tone, described to
 * assistive technology as a heading.
 */
#include "App/MenuBar/Qt/SectionLabel.h"

#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

SectionLabel::SectionLabel(std::string text, QWidget* parent)
    : TextLine(std::move(text), PopoverText::withWeight(Theme::Typography::caption(), QFont::Medium),
               PopoverText::Tone::secondary, parent) {
    setAccessibleDescription(QStringLiteral("Heading"));
}

}  // namespace quillmere
