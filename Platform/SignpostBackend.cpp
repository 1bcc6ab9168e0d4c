#include "Platform/SignpostBackend.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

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

// Chrome trace-event JSON ("JSON Array Format"; the closing bracket is
// optional, so a trace cut short by a crash still loads).
class ChromeTraceSink final : public SignpostSink {
public:
    explicit ChromeTraceSink(std::FILE* file) : file_(file), pid_(::getpid()) {
        std::fputs("[\n", file_);
        std::fflush(file_);
    }

    void write(const SignpostRecord& record) override {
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
        line += ",\"tid\":" + std::to_string(static_cast<long>(::syscall(SYS_gettid)));
        if (record.kind == SignpostKind::event) {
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
        std::fflush(file_);
    }

private:
    std::mutex mutex_;
    std::FILE* file_;
    int pid_;
};

struct Backend {
    Backend() {
        const char* path = std::getenv("QUILLMERE_TRACE");
        if (path == nullptr || *path == '\0') {
            return;
        }
        // Never follow a link planted at the trace path.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::fprintf(stderr,
                         "Quillmere: cannot open the trace file named by QUILLMERE_TRACE\n");
            return;
        }
        if (std::FILE* file = ::fdopen(fd, "w")) {
            sinks.push_back(std::make_shared<ChromeTraceSink>(file));
            count.store(1);
        } else {
            ::close(fd);
        }
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<SignpostSink>> sinks;
    std::atomic<int> count{0};
};

Backend& backend() {
    static Backend* instance = new Backend();
    return *instance;
}

}  // namespace

bool SignpostBackend::enabled() {
    return backend().count.load(std::memory_order_acquire) > 0;
}

void SignpostBackend::emit(const SignpostRecord& record) {
    auto& b = backend();
    std::vector<std::shared_ptr<SignpostSink>> sinks;
    {
        std::lock_guard lock(b.mutex);
        sinks = b.sinks;
    }
    for (const auto& sink : sinks) {
        sink->write(record);
    }
}

void SignpostBackend::addSink(std::shared_ptr<SignpostSink> sink) {
    auto& b = backend();
    std::lock_guard lock(b.mutex);
    b.sinks.push_back(std::move(sink));
    b.count.store(static_cast<int>(b.sinks.size()), std::memory_order_release);
}

void SignpostBackend::removeSink(const std::shared_ptr<SignpostSink>& sink) {
    auto& b = backend();
    std::lock_guard lock(b.mutex);
    b.sinks.erase(std::remove(b.sinks.begin(), b.sinks.end(), sink), b.sinks.end());
    b.count.store(static_cast<int>(b.sinks.size()), std::memory_order_release);
}

}  // namespace quillmere
