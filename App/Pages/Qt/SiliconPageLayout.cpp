#include "App/Pages/Qt/SiliconPageLayout.h"

#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Desktop/Qt/ModulePage.h"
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

ModulePage* replace(QWidget* host, ModulePage* current, ModulePage* next) {
    int scroll = 0;
    if (current) {
        scroll = current->verticalScrollBar()->value();
    }
    host->layout()->addWidget(next);
    if (current) {
        host->layout()->removeWidget(current);
        current->deleteLater();
    }
    if (scroll > 0) {
        // The new page knows its height only after its first layout pass.
        QPointer<ModulePage> guard(next);
        QTimer::singleShot(0, next, [guard, scroll] {
            if (guard) {
                guard->verticalScrollBar()->setValue(scroll);
            }
        });
    }
    return next;
}

}  // namespace SiliconPageLayout

}  // namespace quillmere
