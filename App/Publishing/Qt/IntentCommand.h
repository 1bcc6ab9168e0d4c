#pragma once

#include <string>
#include <vector>

#include <QDBusConnection>
#include <QTextStream>

namespace quillmere {

// `quillmere intent ...`: asks the running app over the session bus and
// prints its answer.
//
//   quillmere intent explain | summary | metric [RAW] | page [RAW]
//                  | shortcuts | "<phrase>"
//
// metric defaults to cpu and page to overview; a phrase is one of the
// shortcut phrases (any case), for example "Quillmere status". Arguments are
// parsed strictly: an unknown raw value or an extra word is a usage error,
// never a guess.
//
// Exit statuses follow sysexits: 0 answered; 64 wrong usage; 69 the app
// cannot be reached; 75 the app is still starting (the text on stderr).
struct IntentCommand {
    static constexpr int ok = 0;
    static constexpr int usage = 64;
    static constexpr int unavailable = 69;
    static constexpr int notReady = 75;
    static constexpr int callTimeoutMilliseconds = 15000;

    // Whether the command line asks for this command: `quillmere intent ...`.
    static bool isRequested(int argc, char** argv);
    // The whole command for the program's entry point, before any
    // application object exists: a QCoreApplication (no display needed), the
    // session bus, the answer on stdout and the exit status.
    static int main(int argc, char** argv);

    // `arguments` are the words after "intent".
    static int run(const std::vector<std::string>& arguments, QDBusConnection bus,
                   QTextStream& out, QTextStream& err);
};

}  // namespace quillmere
