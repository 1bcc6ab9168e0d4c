#pragma once

#include <exception>
#include <string>
#include <utility>

namespace quillmere {

// The one failure of a sampler: unavailable with a sentence the user reads in
// place of the value, or not ready (nothing to deliver for this tick).
class MetricError : public std::exception {
public:
    enum class Kind { unavailable, notReady };

    static MetricError unavailable(std::string reason) {
        return MetricError(Kind::unavailable, std::move(reason));
    }
    static MetricError notReady() { return MetricError(Kind::notReady, {}); }

    Kind kind() const { return kind_; }
    bool isNotReady() const { return kind_ == Kind::notReady; }
    bool isUnavailable() const { return kind_ == Kind::unavailable; }
    // The user-facing sentence; empty when not ready.
    const std::string& reason() const { return reason_; }

    const char* what() const noexcept override {
        return kind_ == Kind::notReady ? "not ready" : reason_.c_str();
    }

    friend bool operator==(const MetricError& a, const MetricError& b) {
        return a.kind_ == b.kind_ && a.reason_ == b.reason_;
    }

private:
    MetricError(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

    Kind kind_;
    std::string reason_;
};

}  // namespace quillmere
