/*
 * Appends signposts to a trace file as JSON events, one per line. open creates the file and hands
 * its stream to a sink, whose constructor starts the array; write then formats each record on the
 * calling thread and takes the mutex just for the output. The sink owns the stream until its
 * destructor closes it.
 */
#include "Platform/ChromeTraceSink.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

namespace quillmere {
namespace {

void appendJSONString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

}  // namespace

std::shared_ptr<ChromeTraceSink> ChromeTraceSink::open(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    // On success the stream owns the descriptor, so it is closed by hand only when fdopen fails.
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<ChromeTraceSink>(file);
}

// Takes ownership of the stream, which must not be null.
ChromeTraceSink::ChromeTraceSink(std::FILE* file) : file_(file), pid_(::getpid()) {
    std::fputs("[\n", file_);
    std::fflush(file_);
}

ChromeTraceSink::~ChromeTraceSink() {
    std::fclose(file_);
}

void ChromeTraceSink::write(const SignpostRecord& record) {
    // Read before the lock is taken, so with several threads the lines may not be in time order.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const char* phase = record.kind == SignpostKind::intervalBegin ? "B"
                        : record.kind == SignpostKind::intervalEnd ? "E"
                                                                   : "i";
    std::string line = "{\"name\":";
    appendJSONString(line, record.name);
    line += ",\"cat\":";
    std::string category(record.subsystem);
    category += '/';
    category += record.category;
    appendJSONString(line, category);
    line += ",\"ph\":\"";
    line += phase;
    line += "\",\"ts\":" + std::to_string(micros);
    line += ",\"pid\":" + std::to_string(pid_);
    // Begin and end events are matched within a thread, so an interval has to begin and end on the
    // same one.
    line += ",\"tid\":" + std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    if (record.kind == SignpostKind::event) {
        // Gives an instant event thread scope.
        line += ",\"s\":\"t\"";
    }
    if (!record.message.empty()) {
        line += ",\"args\":{\"message\":";
        appendJSONString(line, record.message);
        line += "}";
    }
    line += "},\n";
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushing after each event leaves finished lines with the kernel if the process then dies.
    std::fflush(file_);
}

}  // namespace quillmere
