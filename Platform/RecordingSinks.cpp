#include "Platform/RecordingSinks.h"

namespace quillmere {

class LogCapture::Sink final : public LogSink {
public:
    void write(const LogRecord& record) override {
        std::lock_guard lock(mutex);
        lines.push_back({record.level, std::string(record.subsystem), std::string(record.category),
                         std::string(record.message)});
    }
    mutable std::mutex mutex;
    std::vector<CapturedLogLine> lines;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    LogBackend::addSink(sink_);
}
LogCapture::~LogCapture() {
    LogBackend::removeSink(sink_);
}

std::vector<CapturedLogLine> LogCapture::lines() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->lines;
}

std::vector<std::string> LogCapture::messages(const std::string& category) const {
    std::vector<std::string> result;
    for (const auto& line : lines()) {
        if (category.empty() || line.category == category) {
            result.push_back(line.message);
        }
    }
    return result;
}

bool LogCapture::contains(LogLevel level, const std::string& message) const {
    for (const auto& line : lines()) {
        if (line.level == level && line.message == message) {
            return true;
        }
    }
    return false;
}

void LogCapture::clear() {
    std::lock_guard lock(sink_->mutex);
    sink_->lines.clear();
}

class SignpostCapture::Sink final : public SignpostSink {
public:
    void write(const SignpostRecord& record) override {
        std::lock_guard lock(mutex);
        records.push_back({record.kind, std::string(record.subsystem), std::string(record.category),
                           std::string(record.name), std::string(record.message)});
    }
    mutable std::mutex mutex;
    std::vector<CapturedSignpost> records;
};

SignpostCapture::SignpostCapture() : sink_(std::make_shared<Sink>()) {
    SignpostBackend::addSink(sink_);
}
SignpostCapture::~SignpostCapture() {
    SignpostBackend::removeSink(sink_);
}

std::vector<CapturedSignpost> SignpostCapture::records() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->records;
}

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
    std::lock_guard lock(sink_->mutex);
    sink_->records.clear();
}

}  // namespace quillmere
