#include "App/MenuBar/Qt/XfceTrayList.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaObject>
#include <QRegularExpression>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <utility>

#include "App/MenuBar/TrayCellSide.h"
#include "App/MenuBar/TraySavedList.h"
#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

QDBusMessage xfconfCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(XfceTrayList::service), QString::fromLatin1(XfceTrayList::path),
        QString::fromLatin1(XfceTrayList::interface), method);
    call.setArguments(arguments);
    // Where xfconfd does not run, the panel is not Xfce's: nothing to start.
    call.setAutoStartService(false);
    return call;
}

QVariant plain(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

// An array of strings as xfconfd gives it (av), or as a plain list.
std::vector<std::string> stringsOf(const QVariant& value) {
    QVariantList items;
    const QVariant inner = plain(value);
    if (inner.userType() == qMetaTypeId<QDBusArgument>()) {
        items = qdbus_cast<QVariantList>(inner.value<QDBusArgument>());
    } else if (inner.canConvert<QVariantList>()) {
        items = inner.toList();
    }
    std::vector<std::string> strings;
    for (const QVariant& item : items) {
        strings.push_back(plain(item).toString().toStdString());
    }
    return strings;
}

// The calls still in flight for one placement; `done` goes with the last.
struct Placement {
    std::function<void()> done;
    int pending = 0;

    void finishOne() {
        if (--pending == 0 && done) {
            std::exchange(done, nullptr)();
        }
    }
};

}  // namespace

XfceTrayList::XfceTrayList(QString connectionName)
    : connectionName_(std::move(connectionName)), logger_(LogSubsystem::menuBar, "status-bar") {}

void XfceTrayList::place(const std::string& id, const std::vector<std::string>& ranked,
                         std::function<void()> done) {
    auto placement = std::make_shared<Placement>();
    placement->done = std::move(done);
    placement->pending = 1;  // the reading of the lists
    QDBusConnection bus(connectionName_);
    auto* reading = new QDBusPendingCallWatcher(
        bus.asyncCall(xfconfCall(QStringLiteral("GetAllProperties"),
                                 {QString::fromLatin1(channel), QStringLiteral("/plugins")}),
                      answerWaitMs),
        &context_);
    QObject::connect(
        reading, &QDBusPendingCallWatcher::finished, &context_,
        [this, placement, id, ranked](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                logger_.info("The tray's saved list could not be read ({}): {} registers as new",
                             reply.errorName().toStdString(), id);
                placement->finishOne();
                return;
            }
            const QVariantMap properties =
                qdbus_cast<QVariantMap>(reply.arguments().constFirst().value<QDBusArgument>());
            static const QRegularExpression plugin(QStringLiteral("^/plugins/plugin-[0-9]+$"));
            QDBusConnection bus(connectionName_);
            for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
                if (!plugin.match(it.key()).hasMatch() ||
                    plain(it.value()).toString() != QLatin1String("systray")) {
                    continue;
                }
                const QString property = it.key() + QStringLiteral("/known-items");
                const auto placed =
                    withItemPlaced(stringsOf(properties.value(property)), ranked, id);
                if (!placed) {
                    continue;  // known there already
                }
                QVariantList list;
                for (const std::string& known : *placed) {
                    list.append(QString::fromStdString(known));
                }
                ++placement->pending;
                auto* writing = new QDBusPendingCallWatcher(
                    bus.asyncCall(xfconfCall(QStringLiteral("SetProperty"),
                                             {QString::fromLatin1(channel), property,
                                              QVariant::fromValue(QDBusVariant(list))}),
                                  answerWaitMs),
                    &context_);
                QObject::connect(writing, &QDBusPendingCallWatcher::finished, &context_,
                                 [this, placement, id, property](QDBusPendingCallWatcher* written) {
                                     written->deleteLater();
                                     if (written->isError()) {
                                         logger_.info("{} could not be added to {}: {}", id,
                                                      property.toStdString(),
                                                      written->error().name().toStdString());
                                     } else {
                                         logger_.info("{} added to the tray's saved list {}", id,
                                                      property.toStdString());
                                     }
                                     placement->finishOne();
                                 });
            }
            placement->finishOne();
        });
}

XfceTrayCellReader::XfceTrayCellReader(QString connectionName, Listener changed)
    : connectionName_(std::move(connectionName)),
      changed_(std::move(changed)),
      logger_(LogSubsystem::menuBar, "status-bar") {
    QDBusConnection(connectionName_)
        .connect(QString::fromLatin1(XfceTrayList::service), QString::fromLatin1(XfceTrayList::path),
                 QString::fromLatin1(XfceTrayList::interface), QStringLiteral("PropertyChanged"),
                 this, SLOT(settingChanged(QString, QString)));
    read();
}

void XfceTrayCellReader::settingChanged(const QString& channel, const QString& property) {
    if (channel == QLatin1String(XfceTrayList::channel) &&
        property.startsWith(QLatin1String("/plugins/"))) {
        read();
    }
}

void XfceTrayCellReader::read() {
    // One reading at a time; a change meanwhile reads again after it.
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    auto* reading = new QDBusPendingCallWatcher(
        QDBusConnection(connectionName_)
            .asyncCall(xfconfCall(QStringLiteral("GetAllProperties"),
                                  {QString::fromLatin1(XfceTrayList::channel),
                                   QStringLiteral("/plugins")}),
                       XfceTrayList::answerWaitMs),
        this);
    connect(reading, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                reading_ = false;
                const QDBusMessage reply = finished->reply();
                std::optional<int> side;
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    const QVariantMap properties = qdbus_cast<QVariantMap>(
                        reply.arguments().constFirst().value<QDBusArgument>());
                    std::map<std::string, std::string> texts;
                    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
                        texts.emplace(it.key().toStdString(),
                                      plain(it.value()).toString().toStdString());
                    }
                    side = xfceTrayCellSide(texts);
                }
                if (std::exchange(readAgain_, false)) {
                    read();
                }
                if (side == side_) {
                    return;
                }
                side_ = side;
                if (side_) {
                    logger_.info("The tray draws items in cells of {} pixels", *side_);
                }
                changed_(side_);
            });
}

}  // namespace quillmere
