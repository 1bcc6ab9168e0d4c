/*
 * Stacks widgets into a column at the density's spacing, and joins texts into the key by which
 * LiveDetail tells whether its widgets still fit a state.
 */
#include "App/Pages/Qt/SiliconPageLayout.h"

#include <QVBoxLayout>

#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace SiliconPageLayout {

QWidget* column(const std::vector<QWidget*>& blocks, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
    for (QWidget* block : blocks) {
        stack->addWidget(block);
    }
    stack->addStretch(1);
    return widget;
}

// The separator follows each part, empty ones too, so {"ab", "c"} and {"a", "bc"} give different
// keys, as do {"a", "", "b"} and {"a", "b"}.
std::string shapeKey(const std::vector<std::string>& parts) {
    std::string key;
    for (const auto& part : parts) {
        key += part;
        key += '\x1F';
    }
    return key;
}

}  // namespace SiliconPageLayout

}  // namespace quillmere
