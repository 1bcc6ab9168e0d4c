#pragma once

#include <exception>
#include <string>
#include <utility>

namespace quillmere {

// The one error of the hardware access layer: a single readable text. The
// typed wrappers over IOReport, the SMC and the HID sensors throw it; the
// samplers above log it and answer with a sentence of their own.
class ShimError : public std::exception {
public:
    explicit ShimError(std::string description) : description_(std::move(description)) {}

    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const ShimError& a, const ShimError& b) {
        return a.description_ == b.description_;
    }

private:
    std::string description_;
};

}  // namespace quillmere
