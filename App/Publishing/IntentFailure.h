#pragma once

#include <stdexcept>
#include <string_view>

namespace quillmere {

// Why an intent could not answer. One case: the app has not yet published
// its services.
class IntentFailure : public std::runtime_error {
public:
    enum class Kind { notReady };

    static constexpr std::string_view notReadyText =
        "Quillmere is still starting. Try again in a moment.";

    explicit IntentFailure(Kind kind = Kind::notReady)
        : std::runtime_error(std::string(notReadyText)), kind_(kind) {}

    Kind kind() const { return kind_; }
    friend bool operator==(const IntentFailure& a, const IntentFailure& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

}  // namespace quillmere
