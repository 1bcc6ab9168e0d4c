/*
 * Turns D-Bus calls into intents and intent results back into D-Bus replies. A slot that takes an
 * argument parses it first and answers a bad one at once with InvalidArgs. Otherwise it marks the
 * reply as delayed, starts the intent on the main executor and returns a value that is not sent.
 * The completion made by replyTo sends the real answer later.
 */
#include "App/Publishing/Qt/IntentsService.h"

#include <QDBusMessage>

#include "App/Publishing/QuillmereIntents.h"

namespace quillmere {
namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Sends the intent's answer to the waiting caller.
IntentCompletion replyTo(QDBusConnection bus, QDBusMessage call, bool withText) {
    // The connection and the call are captured as copies because connection() and message() hold
    // good only while the slot runs, and the result may come seconds later.
    return [bus, call, withText](IntentResult result) mutable {
        if (!result.ok()) {
            bus.send(call.createErrorReply(QString::fromLatin1(IntentsService::notReadyError),
                                           text(IntentFailure::notReadyText)));
        } else if (withText) {
            bus.send(call.createReply(QString::fromStdString(result.text)));
        } else {
            bus.send(call.createReply());
        }
    };
}

QString choices(auto const& table) {
    QStringList names;
    for (const auto& entry : table) {
        names << text(entry.rawValue);
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

IntentsService::IntentsService(std::shared_ptr<MainExecutor> main, QObject* parent)
    : QObject(parent), main_(std::move(main)) {}

bool IntentsService::registerOn(QDBusConnection bus) {
    // All slots are exported, so their names and signatures are the bus interface: renaming one
    // breaks its callers.
    return bus.isConnected() &&
           bus.registerObject(QString::fromLatin1(path), QString::fromLatin1(interfaceName), this,
                              QDBusConnection::ExportAllSlots);
}

QString IntentsService::GetMetric(const QString& raw) {
    const auto metric = parseQuillmereMetric(raw.toStdString());
    if (!metric) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Unknown metric. Use one of: ") + choices(quillmereMetrics));
        return {};
    }
    // Without this, Qt would send the empty string returned below as the answer.
    setDelayedReply(true);
    GetMetricIntent{*metric}.perform(*main_, replyTo(connection(), message(), true));
    return {};
}

QString IntentsService::GetSystemSummary() {
    setDelayedReply(true);
    GetSystemSummaryIntent{}.perform(*main_, replyTo(connection(), message(), true));
    return {};
}

QString IntentsService::Explain() {
    setDelayedReply(true);
    ExplainIntent{}.perform(*main_, replyTo(connection(), message(), true));
    return {};
}

void IntentsService::OpenPage(const QString& raw) {
    const auto page = parseQuillmerePage(raw.toStdString());
    if (!page) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Unknown page. Use one of: ") + choices(quillmerePages));
        return;
    }
    setDelayedReply(true);
    // The slot returns nothing, so its reply carries no argument.
    OpenQuillmerePageIntent{*page}.perform(*main_, replyTo(connection(), message(), false));
}

}  // namespace quillmere
