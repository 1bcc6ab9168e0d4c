/*
 * Keeps a widget's dynamic colours in a named child object, so that they can be resolved again
 * later. setColor finds or makes that child, records the role and applies it at once; refreshAll
 * walks the application's widgets and applies the roles of those that have such a child.
 */
#include "DesignSystem/Qt/DynamicPalette.h"

#include <QApplication>
#include <QWidget>

#include <utility>
#include <vector>

#include "DesignSystem/Qt/QtColor.h"

namespace quillmere::DynamicPalette {

namespace {

const QString holderName = QStringLiteral("quillmereDynamicPalette");

// The widget's dynamic roles, kept by a child object so they go with it.
class Roles final : public QObject {
public:
    explicit Roles(QWidget* widget) : QObject(widget) { setObjectName(holderName); }

    void set(QPalette::ColorRole role, DynamicColor color) {
        for (auto& entry : roles_) {
            if (entry.first == role) {
                entry.second = std::move(color);
                return;
            }
        }
        roles_.emplace_back(role, std::move(color));
    }

    void apply(QWidget& widget) const {
        QPalette palette = widget.palette();
        for (const auto& [role, color] : roles_) {
            palette.setColor(role, toQColor(color));
        }
        // Palette equality compares colours, not which roles are set explicitly. Without the mask
        // test, a colour that happens to match the inherited one would be skipped, and would later
        // follow the parent. Leaving an unchanged palette alone spares the widget a needless
        // change.
        if (!(palette == widget.palette()) ||
            palette.resolveMask() != widget.palette().resolveMask()) {
            widget.setPalette(palette);
        }
    }

private:
    std::vector<std::pair<QPalette::ColorRole, DynamicColor>> roles_;
};

Roles* rolesOf(const QWidget& widget) {
    // Direct children only, or a parent would pick up the holder of a widget inside it.
    return dynamic_cast<Roles*>(widget.findChild<QObject*>(holderName, Qt::FindDirectChildrenOnly));
}

}  // namespace

void setColor(QWidget& widget, QPalette::ColorRole role, DynamicColor color) {
    Roles* roles = rolesOf(widget);
    if (roles == nullptr) {
        roles = new Roles(&widget);
    }
    roles->set(role, std::move(color));
    roles->apply(widget);
}

void refreshAll() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        if (const Roles* roles = rolesOf(*widget)) {
            roles->apply(*widget);
        }
    }
}

}  // namespace quillmere::DynamicPalette
