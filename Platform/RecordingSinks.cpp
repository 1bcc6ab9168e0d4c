/*
 * Keeps log lines and signposts in memory by registering a sink with the matching backend for as
 * long as a capture object lives. The backend is given the same shared sink that the capture reads
 * from, and a mutex inside the sink guards the list. Queries filter a copy of that list, so the
 * lock is not held while they compare.
 */
#include "Platform/RecordingSinks.h"

namespace quillmere {
namespace {

// A sink that keeps an owned copy of every record written to it.
template <class Base, class Record, class Captured>
class Recorder : public Base {
public:
    void write(const Record& record) override {
        std::lock_guard lock(mutex_);
        captured_.push_back(capture(record));
    }
    // Returns a copy made under the lock, so records written later do not change or invalidate
    // what the caller holds.
    std::vector<Captured> snapshot() const {
        std::lock_guard lock(mutex_);
        return captured_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        captured_.clear();
    }

private:
    // The overload is chosen by the record's type, which lets one write() serve both kinds of
    // sink.
    static CapturedLogLine capture(const LogRecord& r) {
        return {r.level, std::string(r.subsystem), std::string(r.category), std::string(r.message)};
    }
    static CapturedSignpost capture(const SignpostRecord& r) {
        return {r.kind, std::string(r.subsystem), std::string(r.category), std::string(r.name),
                std::string(r.message)};
    }

    // Mutable so that the const snapshot() can lock it.
    mutable std::mutex mutex_;
    std::vector<Captured> captured_;
};

}  // namespace

class LogCapture::Sink final : public Recorder<LogSink, LogRecord, CapturedLogLine> {};
class SignpostCapture::Sink final
    : public Recorder<SignpostSink, SignpostRecord, CapturedSignpost> {};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    LogBackend::addSink(sink_);
}
// Removal goes by the same pointer that was added, so several captures can be alive at once, each
// with its own list.
LogCapture::~LogCapture() {
    LogBackend::removeSink(sink_);
}

std::vector<CapturedLogLine> LogCapture::lines() const {
    return sink_->snapshot();
}

// An empty category selects every line; otherwise the category must match exactly. Messages keep
// the order in which they were recorded.
std::vector<std::string> LogCapture::messages(const std::string& category) const {
    std::vector<std::string> result;
    for (const auto& line : lines()) {
        if (category.empty() || line.category == category) {
            result.push_back(line.message);
        }
    }
    return result;
}

// Level and whole message must both be equal: "saved" does not match "file saved". Subsystem and
// category are ignored.
bool LogCapture::contains(LogLevel level, const std::string& message) const {
    for (const auto& line : lines()) {
        if (line.level == level && line.message == message) {
            return true;
        }
    }
    return false;
}

// Drops what was recorded so far; the sink stays registered and goes on recording.
void LogCapture::clear() {
    sink_->clear();
}

SignpostCapture::SignpostCapture() : sink_(std::make_shared<Sink>()) {
    SignpostBackend::addSink(sink_);
}
SignpostCapture::~SignpostCapture() {
    SignpostBackend::removeSink(sink_);
}

std::vector<CapturedSignpost> SignpostCapture::records() const {
    return sink_->snapshot();
}

// The kind must always match, while an empty category lets records of any category through.
std::vector<std::string> SignpostCapture::names(SignpostKind kind,
                                                const std::string& category) const {
    std::vector<std::string> result;
    for (const auto& record : records()) {
        if (record.kind == kind && (category.empty() || record.category == category)) {
            result.push_back(record.name);
        }
    }
    return result;
}

void SignpostCapture::clear() {
    sink_->clear();
}

}  // namespace quillmere
