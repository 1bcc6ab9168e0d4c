/*
 * Fans signpost records out to the attached sinks. The static calls share one process-wide
 * registry, built by whichever of them comes first; QUILLMERE_TRACE is read at that moment, so
 * changing it later has no effect.
 */
#include "Platform/SignpostBackend.h"

#include "Platform/ChromeTraceSink.h"
#include "Platform/SinkRegistry.h"

#include <cstdio>
#include <cstdlib>

namespace quillmere {
namespace {

struct Backend {
    Backend() {
        const char* path = std::getenv("QUILLMERE_TRACE");
        if (path == nullptr || *path == '\0') {
            return;
        }
        if (auto sink = ChromeTraceSink::open(path)) {
            sinks.add(std::move(sink));
        } else {
            std::fprintf(stderr,
                         "Quillmere: cannot open the trace file named by QUILLMERE_TRACE\n");
        }
    }

    SinkRegistry<SignpostSink> sinks;
};

Backend& backend() {
    // Never deleted, so a signpost emitted from a static object's destructor at exit still finds
    // the registry.
    static Backend* instance = new Backend();
    return *instance;
}

}  // namespace

bool SignpostBackend::enabled() {
    return !backend().sinks.isEmpty();
}

void SignpostBackend::emit(const SignpostRecord& record) {
    backend().sinks.write(record);
}

void SignpostBackend::addSink(std::shared_ptr<SignpostSink> sink) {
    backend().sinks.add(std::move(sink));
}

void SignpostBackend::removeSink(const std::shared_ptr<SignpostSink>& sink) {
    backend().sinks.remove(sink);
}

}  // namespace quillmere
