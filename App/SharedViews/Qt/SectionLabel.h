#pragma once

#include "App/SharedViews/Qt/TextLine.h"

namespace quillmere {

// The title over a list ("Top Processes"): caption font at medium weight,
// secondary. Assistive tools read it as a heading.
class SectionLabel final : public TextLine {
    Q_OBJECT

public:
    explicit SectionLabel(std::string text, QWidget* parent = nullptr);
};

}  // namespace quillmere
