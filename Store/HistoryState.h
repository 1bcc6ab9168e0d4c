#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

// The recording state as the history controller and the History page show it.
class HistoryState {
public:
    enum class Kind { readOnly, failed, stopped, recording };

    // The history file's schema is newer than this build knows; nothing is written.
    static HistoryState readOnly(std::int64_t found, std::int64_t supported) {
        return HistoryState(Kind::readOnly, found, supported, {});
    }
    // History cannot be written; `message` is the sentence shown to the user.
    static HistoryState failed(std::string message) {
        return HistoryState(Kind::failed, 0, 0, std::move(message));
    }
    static HistoryState stopped() { return HistoryState(Kind::stopped, 0, 0, {}); }
    static HistoryState recording() { return HistoryState(Kind::recording, 0, 0, {}); }

    Kind kind() const { return kind_; }
    bool isStopped() const { return kind_ == Kind::stopped; }
    bool isFailed() const { return kind_ == Kind::failed; }
    bool isReadOnly() const { return kind_ == Kind::readOnly; }
    bool isRecording() const { return kind_ == Kind::recording; }

    std::int64_t found() const { return found_; }
    std::int64_t supported() const { return supported_; }
    const std::string& message() const { return message_; }

    friend bool operator==(const HistoryState&, const HistoryState&) = default;

private:
    HistoryState(Kind kind, std::int64_t found, std::int64_t supported, std::string message)
        : kind_(kind), found_(found), supported_(supported), message_(std::move(message)) {}

    Kind kind_;
    std::int64_t found_;
    std::int64_t supported_;
    std::string message_;
};

}  // namespace quillmere
