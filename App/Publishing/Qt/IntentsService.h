#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include "Platform/MainExecutor.h"

namespace quillmere {

// The intents on the session bus: com.kestrova.quillmere.Intents at
// /com/kestrova/quillmere/Intents on the app's bus name. Each method runs
// the intent of the same name and answers when it has (replies are delayed,
// so the main thread never blocks on a wait for readings).
//
//   GetMetric(s raw) -> s      GetSystemSummary() -> s
//   Explain() -> s             OpenPage(s raw)
//
// Arguments are raw values, parsed exactly: anything else is InvalidArgs.
// An app that has not published its context within five seconds answers
// com.kestrova.quillmere.Error.NotReady with the starting text.
class IntentsService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrova.quillmere.Intents")

public:
    static constexpr const char* path = "/com/kestrova/quillmere/Intents";
    static constexpr const char* interfaceName = "com.kestrova.quillmere.Intents";
    static constexpr const char* notReadyError = "com.kestrova.quillmere.Error.NotReady";

    IntentsService(std::shared_ptr<MainExecutor> main, QObject* parent = nullptr);

    // Exports the object on `bus`; false when the path is taken or the bus
    // is not connected.
    bool registerOn(QDBusConnection bus);

public slots:
    QString GetMetric(const QString& metric);
    QString GetSystemSummary();
    QString Explain();
    void OpenPage(const QString& page);

private:
    std::shared_ptr<MainExecutor> main_;
};

}  // namespace quillmere
