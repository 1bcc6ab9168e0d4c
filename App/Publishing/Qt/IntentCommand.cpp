/*
 * Turns command-line words into one D-Bus method call, sends it to the app and maps the outcome to
 * an exit status. main() collects the words and opens the session bus. run() deals first with the
 * phrase list, which needs no bus, then parses, checks the connection, calls and waits, so wrong
 * usage is reported even without a bus. Answers go to `out` and error texts to `err`, which lets a
 * script tell them apart.
 */
#include "App/Publishing/Qt/IntentCommand.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

#include <cstdio>
#include <optional>
#include <string_view>

#include "App/Publishing/Qt/IntentsService.h"
#include "App/Publishing/QuillmereShortcuts.h"
#include "Widgets/WidgetPlacements.h"

namespace quillmere {
namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr const char* usageText =
    "usage: quillmere intent explain | summary | metric [RAW] | page [RAW] | shortcuts | "
    "\"<phrase>\"\n";

// One call ready to send. printsText tells run() whether to print the reply's first value; it is
// false for OpenPage, where success prints nothing.
struct Call {
    QString method;
    QVariantList arguments;
    bool printsText = true;
};

std::optional<Call> callFor(const QuillmereShortcuts::Invocation& invocation) {
    using Intent = QuillmereShortcuts::Intent;
    switch (invocation.intent) {
        case Intent::explain:
            return Call{QStringLiteral("Explain"), {}, true};
        case Intent::summary:
            return Call{QStringLiteral("GetSystemSummary"), {}, true};
        case Intent::metric:
            // An invocation that names no metric asks for cpu, the same default that parse() uses
            // for the bare word; pages fall back to overview in the same way.
            return Call{QStringLiteral("GetMetric"),
                        {text(rawValue(invocation.metric.value_or(QuillmereMetric::cpu)))},
                        true};
        case Intent::page:
            return Call{QStringLiteral("OpenPage"),
                        {text(rawValue(invocation.page.value_or(QuillmerePage::overview)))},
                        false};
    }
    return std::nullopt;
}

// The call the words ask for; none for wrong usage.
std::optional<Call> parse(const std::vector<std::string>& words) {
    using Intent = QuillmereShortcuts::Intent;
    using Invocation = QuillmereShortcuts::Invocation;
    if (words.empty() || words.size() > 2) {
        return std::nullopt;
    }
    const auto& verb = words[0];
    const std::optional<std::string> argument =
        words.size() == 2 ? std::optional(words[1]) : std::nullopt;
    if ((verb == "explain" || verb == "summary") && !argument) {
        return callFor({verb == "explain" ? Intent::explain : Intent::summary, {}, {}});
    }
    if (verb == "metric") {
        const auto metric = argument ? parseQuillmereMetric(*argument) : QuillmereMetric::cpu;
        return metric ? callFor(Invocation{Intent::metric, metric, {}}) : std::nullopt;
    }
    if (verb == "page") {
        const auto page = argument ? parseQuillmerePage(*argument) : QuillmerePage::overview;
        return page ? callFor(Invocation{Intent::page, {}, page}) : std::nullopt;
    }
    // A phrase has to arrive as one quoted word. Unquoted, "Quillmere status" is two words, so it
    // skips this step and ends as wrong usage, as does "explain" with a word after it.
    if (!argument) {
        if (const auto invocation = QuillmereShortcuts::match(verb)) {
            return callFor(*invocation);
        }
    }
    return std::nullopt;
}

}  // namespace

bool IntentCommand::isRequested(int argc, char** argv) {
    // The count is tested first, since argv[1] is a null pointer when no word follows the program
    // name.
    return argc > 1 && std::string_view(argv[1]) == "intent";
}

int IntentCommand::main(int argc, char** argv) {
    std::vector<std::string> words;
    // Copied before QCoreApplication is given argc and argv, as Qt may remove words that it
    // recognises itself.
    for (int i = 2; i < argc; ++i) {
        words.emplace_back(argv[i]);
    }
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return run(words, QDBusConnection::sessionBus(), out, err);
}

int IntentCommand::run(const std::vector<std::string>& arguments, QDBusConnection bus,
                       QTextStream& out, QTextStream& err) {
    if (arguments.size() == 1 && arguments[0] == "shortcuts") {
        for (const auto& phrase : QuillmereShortcuts::expandedPhrases()) {
            out << QString::fromStdString(phrase) << '\n';
        }
        return ok;
    }
    const auto call = parse(arguments);
    if (!call) {
        err << usageText;
        return usage;
    }
    if (!bus.isConnected()) {
        err << "Quillmere cannot be reached: no session bus.\n";
        return unavailable;
    }
    auto message = QDBusMessage::createMethodCall(
        text(WidgetBus::appService), QString::fromLatin1(IntentsService::path),
        QString::fromLatin1(IntentsService::interfaceName), call->method);
    message.setArguments(call->arguments);
    // Waits in an event loop of its own, so that a service in this same
    // process (the tests) can still answer.
    QDBusPendingCall pending = bus.asyncCall(message, callTimeoutMilliseconds);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    // Connected before the loop runs, so that the signal ending it is not missed. A timeout also
    // finishes the call, as an error, so the wait lasts about 15 s at most.
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // A reply that is already there needs no wait.
    if (!watcher.isFinished()) {
        loop.exec();
    }
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const auto name = reply.errorName();
        // Has a status of its own, so that a caller can tell an app worth asking again shortly
        // from one that is not there.
        if (name == QLatin1String(IntentsService::notReadyError)) {
            err << reply.errorMessage() << '\n';
            return notReady;
        }
        // The standard D-Bus error for arguments the receiver refuses, given the same status as
        // words that parse() rejects.
        if (name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
            err << reply.errorMessage() << '\n';
            return usage;
        }
        // Not running and not startable, gone while answering, timed out,
        // or an app without intents: all mean the app is not there to ask.
        err << "Quillmere cannot be reached: " << name << '\n';
        return unavailable;
    }
    if (call->printsText) {
        const auto values = reply.arguments();
        // A reply without values prints an empty line, since first() must not be called on an
        // empty list.
        out << (values.isEmpty() ? QString() : values.first().toString()) << '\n';
    }
    return ok;
}

}  // namespace quillmere
