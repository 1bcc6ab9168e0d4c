#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quillmere::acceptance {

// The desktop's accessibility bus, as a screen reader's session has it: it
// says that assistive tools are on and that the bus at `address` carries
// their traffic, so every app started here (Qt's and GTK's, and GNOME Shell
// with its toolkit accessibility on) shows its controls there. It is served
// on `connection` for as long as this lives; it leaves the bus before it
// goes, since the connection's thread calls it.
class AccessibilityBus {
public:
    AccessibilityBus(QDBusConnection connection, QString address);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool served() const { return served_; }

private:
    class Service final : public QDBusVirtualObject {
    public:
        explicit Service(QString address) : address_(std::move(address)) {}
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
        QString introspect(const QString& path) const override;

    private:
        QString address_;
    };

    QDBusConnection connection_;
    Service service_;
    bool served_;
};

// The apps' widgets as assistive tools read them: over AT-SPI, on a bus that
// the apps were told to use as their accessibility bus (AT_SPI_BUS_ADDRESS).
// It finds a control by its accessible name and gives its place on the
// screen, so a journey can point at it as a person would, and reads the
// names and descriptions a page offers.
class AccessibleTree {
public:
    struct Node {
        QString service;  // the app's connection on the bus
        QString path;
        QString name;
        QString description;
        QString role;          // AT-SPI's role name: "check box", "push button", ...
        QRect extents;         // on the screen
        bool focused = false;  // has the keyboard
    };

    // How much of each app a walk reads: every object, or only those shown
    // (with their shown children), which keeps a walk over a whole desktop
    // shell, thousands of objects mostly hidden, to a moment.
    enum class Reach { everyObject, shownObjects };

    explicit AccessibleTree(QDBusConnection bus, Reach reach = Reach::everyObject)
        : bus_(std::move(bus)), reach_(reach) {}

    // Every object of every app on the bus, depth first; only those in the
    // window with this title, when given.
    std::vector<Node> nodes(const QString& window = {});
    // The first object with this name (and role, when given) that is on the
    // screen, in that window when given, waiting up to `milliseconds` for it
    // to appear.
    std::optional<Node> find(const QString& name, const QString& role = {},
                             const QString& window = {}, int milliseconds = 10000);

private:
    QStringList applications();
    void walk(const QString& service, const QString& path, int depth, std::vector<Node>& out,
              const QString& window);

    QDBusConnection bus_;
    Reach reach_;
    QSet<QString> visited_;  // the nodes one walk has reached
};

}  // namespace quillmere::acceptance
