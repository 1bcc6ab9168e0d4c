#pragma once

#include <QDBusConnection>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quillmere::acceptance {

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
        QString role;   // AT-SPI's role name: "check box", "push button", ...
        QRect extents;  // on the screen
    };

    explicit AccessibleTree(QDBusConnection bus) : bus_(std::move(bus)) {}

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
    QSet<QString> visited_;  // the nodes one walk has reached
};

}  // namespace quillmere::acceptance
