#include "Platform/SignpostBackend.h"

#include "Platform/ChromeTraceSink.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace quillmere {
namespace {

struct Backend {
    Backend() {
        const char* path = std::getenv("QUILLMERE_TRACE");
        if (path == nullptr || *path == '\0') {
            return;
        }
        if (auto sink = ChromeTraceSink::open(path)) {
            sinks.push_back(std::move(sink));
            count.store(1);
        } else {
            std::fprintf(stderr,
                         "Quillmere: cannot open the trace file named by QUILLMERE_TRACE\n");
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
