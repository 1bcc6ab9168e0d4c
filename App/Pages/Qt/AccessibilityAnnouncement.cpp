#include "App/Pages/Qt/AccessibilityAnnouncement.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"

namespace quillmere {

namespace {

constexpr const char* labelName = "quillmere-announcement";

const Logger& log() {
    static const Logger logger(LogSubsystem::app, "accessibility");
    return logger;
}

}  // namespace

QWidget* announcementLabel(const QWidget* window) {
    return window ? window->findChild<QLabel*>(labelName, Qt::FindDirectChildrenOnly) : nullptr;
}

void postAccessibilityAnnouncement(std::string_view text) {
    if (!QAccessible::isActive()) {
        log().debug("Announcement dropped, no assistive technology: {}", text);
        return;
    }
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        log().debug("Announcement dropped, no active window: {}", text);
        return;
    }
    auto* label = static_cast<QLabel*>(announcementLabel(window));
    if (label == nullptr) {
        label = new QLabel(window);
        label->setObjectName(labelName);
        label->setTextFormat(Qt::PlainText);
        label->setFixedSize(1, 1);
        label->lower();
    }
    label->setAccessibleName(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace quillmere
