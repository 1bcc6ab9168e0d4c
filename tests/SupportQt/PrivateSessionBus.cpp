#include "tests/SupportQt/PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

extern char** environ;

namespace quillmere::testing {
namespace {

using namespace std::chrono_literals;

// The longest a daemon may take to say where it listens.
constexpr auto startTimeout = 10s;

std::string xmlEscaped(const std::string& text) {
    std::string result;
    for (char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            default: result += c;
        }
    }
    return result;
}

// D-Bus addresses allow [-0-9A-Za-z_/.\*] as they are; everything else is
// written as %xx.
std::string addressEscaped(const std::string& text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*') {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 0xf];
        }
    }
    return result;
}

// Everything the daemon needs and nothing more: one socket in our folder,
// the usual authentication, every name ownable, and service activation only
// from the folders the test names (so no service of the user's can be started
// through it).
std::string configuration(const std::filesystem::path& socket,
                          const std::vector<std::filesystem::path>& serviceDirectories,
                          bool otherUsers) {
    std::string services;
    for (const auto& folder : serviceDirectories) {
        services += "  <servicedir>" + xmlEscaped(folder.string()) + "</servicedir>\n";
    }
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" +
           xmlEscaped(addressEscaped(socket.string())) +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n" +
           services +
           // A desktop's session bus lifts the daemon's low default limits
           // (dbus's session.conf): a shell with many calls in flight on a
           // busy machine must not have its calls refused.
           "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
           "  <limit name=\"max_match_rules_per_connection\">50000</limit>\n"
           "  <policy context=\"default\">\n" +
           (otherUsers ? "    <allow user=\"*\"/>\n" : "") +
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// Reads the first line the daemon prints; empty when it exits or says nothing
// in time.
std::string readAddress(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            return {};
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return {};
        }
        char buffer[512];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return {};
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() : PrivateSessionBus(Options{}) {}

PrivateSessionBus::PrivateSessionBus(const Options& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-bus-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "Could not make the bus folder");
    }
    folder_ = pattern;
    if (options.otherUsers) {
        std::filesystem::permissions(folder_, std::filesystem::perms::others_exec |
                                                  std::filesystem::perms::group_exec,
                                     std::filesystem::perm_options::add);
    }
    const auto runtime = folder_ / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const auto config = folder_ / "session.conf";
    {
        std::ofstream file(config);
        file << configuration(folder_ / "bus", options.serviceDirectories, options.otherUsers);
        if (!file) {
            throw std::runtime_error("Could not write " + config.string());
        }
    }

    // The daemon's environment: ours, with its own runtime folder and no
    // pointer to any other bus.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
            variable.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
            variables.push_back(variable);
        }
    }
    variables.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    std::vector<char*> environment;
    for (auto& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);

    output_ = options.output.value_or(folder_ / "daemon.log");

    // The address comes back on descriptor 3; dup2 clears close-on-exec there
    // only, so the daemon inherits nothing else of ours.
    Pipe pipe;
    std::string configArgument = "--config-file=" + config.string();
    std::string program = "dbus-daemon";
    std::string nofork = "--nofork";
    std::string nopidfile = "--nopidfile";
    std::string printAddress = "--print-address=3";
    char* arguments[] = {program.data(), configArgument.data(), nofork.data(), nopidfile.data(),
                         printAddress.data(), nullptr};
    // Forked rather than spawned so that the daemon dies with the test even
    // when the test itself is killed (a time limit), never outliving it.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // dup2 onto itself would keep close-on-exec: clear it by hand then.
        const bool moved = pipe.write == 3 ? ::fcntl(3, F_SETFD, 0) == 0 : ::dup2(pipe.write, 3) == 3;
        if (::getppid() != parent || !moved) {
            ::_exit(127);
        }
        const int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out < 0 || ::dup2(out, 1) != 1 || ::dup2(out, 2) != 2) {
            ::_exit(127);
        }
        ::execvpe(program.c_str(), arguments, environment.data());
        ::_exit(127);
    }
    const int spawned = pid_ < 0 ? errno : 0;
    pipe.closeWrite();
    if (spawned != 0) {
        pid_ = -1;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw std::runtime_error(std::string("Could not start dbus-daemon: ") + std::strerror(spawned));
    }

    const std::string address = readAddress(pipe.read);
    if (address.empty()) {
        const std::string said = output();
        stop();
        throw std::runtime_error("dbus-daemon did not report its address" +
                                 (said.empty() ? std::string() : ": " + said));
    }
    address_ = QString::fromStdString(address);
}

PrivateSessionBus::~PrivateSessionBus() { stop(); }

std::string PrivateSessionBus::output() const {
    std::ifstream file(output_);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool PrivateSessionBus::outOfInotifyInstances() const {
    // dbus-daemon's words when inotify_init fails with EMFILE: the user's
    // limit of instances (or, far less likely, the daemon's of descriptors).
    return output().find("Cannot initialize inotify: Too many open files") != std::string::npos;
}

QDBusConnection PrivateSessionBus::connect(const QString& name) {
    // Connection names are shared by the whole process; the folder's name keeps
    // those of two buses apart.
    const QString unique = QString::fromStdString(folder_.filename().string()) + u'/' + name;
    connections_.push_back(unique);
    return QDBusConnection::connectToBus(address_, unique);
}

void PrivateSessionBus::stop() {
    for (const auto& name : connections_) {
        QDBusConnection::disconnectFromBus(name);
    }
    connections_.clear();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace quillmere::testing
