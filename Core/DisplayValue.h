#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Core/ByteScale.h"
#include "Core/DisplayToken.h"
#include "Core/ScaledBytes.h"

namespace quillmere {

// A value ready to be shown: clamped and rounded once by its factory, then
// rendered as a number and a unit. Every text stays short and of stable
// width, and a missing or invalid value always reads as the same dash.
//
// Only the factories make values, so every payload is within the range its
// rendering handles (a percent is always 0 to 100).
class DisplayValue {
public:
    // The ten cases and their payloads.
    struct Percent {
        int value;  // 0 to 100
        friend bool operator==(const Percent&, const Percent&) = default;
    };
    struct Bytes {
        ScaledBytes scaled;
        friend bool operator==(const Bytes&, const Bytes&) = default;
    };
    struct ByteRate {
        ScaledBytes scaled;  // per second
        friend bool operator==(const ByteRate&, const ByteRate&) = default;
    };
    struct Duration {
        int minutes;  // 0 to 5999
        friend bool operator==(const Duration&, const Duration&) = default;
    };
    struct Token {
        DisplayToken token;
        friend bool operator==(const Token&, const Token&) = default;
    };
    struct Temperature {
        int celsius;  // -99 to 199
        friend bool operator==(const Temperature&, const Temperature&) = default;
    };
    struct Watts {
        int tenths;  // 0 to 999; from 1000 up, whole watts (multiples of 10)
        friend bool operator==(const Watts&, const Watts&) = default;
    };
    struct Frequency {
        int megahertz;  // 0 to 994; from 995 up, multiples of 10 up to 100000
        friend bool operator==(const Frequency&, const Frequency&) = default;
    };
    struct RPM {
        int value;  // multiples of 10 from 0 to 99990
        friend bool operator==(const RPM&, const RPM&) = default;
    };
    struct Placeholder {
        friend bool operator==(const Placeholder&, const Placeholder&) = default;
    };
    using Payload = std::variant<Percent, Bytes, ByteRate, Duration, Token, Temperature, Watts,
                                 Frequency, RPM, Placeholder>;

    // The rendered value split for layout: the unit may be set in a
    // different style, tight against the number or after a space.
    struct Parts {
        std::string number;
        std::string_view unit;  // empty when there is none
        bool attached = false;  // no space between number and unit
        friend bool operator==(const Parts&, const Parts&) = default;
    };

    // U+2013 EN DASH.
    static constexpr std::string_view placeholderText = "\xE2\x80\x93";
    static constexpr std::string_view widestPercentText = "100%";
    // For each byte unit in order, "888 " and then "8.88 " followed by the
    // rate symbol: 888 B/s, 8.88 B/s ... 888 TB/s, 8.88 TB/s.
    static const std::array<std::string, 10>& widestByteRateTexts();
    // The same without "/s".
    static const std::array<std::string, 10>& widestByteTexts();

    // The placeholder.
    DisplayValue() : payload_(Placeholder{}) {}
    static DisplayValue placeholder() { return DisplayValue(); }
    static DisplayValue token(DisplayToken token) { return DisplayValue(Token{token}); }

    // A fraction as a whole percent, clamped to 0...1; NaN or nothing gives
    // the placeholder.
    static DisplayValue fromFraction(std::optional<float> fraction);
    // A byte count scaled to B ... TB in steps of the scale.
    static DisplayValue fromBytes(std::optional<double> count, ByteScale scale);
    // The same for bytes per second.
    static DisplayValue fromByteRate(std::optional<double> bytesPerSecond, ByteScale scale);
    // Hours and minutes, at most 99:59; negative gives the placeholder.
    static DisplayValue fromMinutes(std::optional<std::int64_t> minutes);
    // Whole degrees, clamped to -99...199.
    static DisplayValue fromCelsius(std::optional<double> celsius);
    // Tenths of a watt below 100 W, whole watts from there, at most 99999 W.
    static DisplayValue fromWatts(std::optional<double> watts);
    // Whole MHz below 995, tens of MHz from there (shown in GHz), at most
    // 100 GHz; zero or less gives the placeholder.
    static DisplayValue fromMegahertz(std::optional<double> megahertz);
    // The nearest 10 rpm, at most 99990.
    static DisplayValue fromRPM(std::optional<double> rpm);

    const Payload& payload() const { return payload_; }

    Parts parts() const;
    // The number alone when there is no unit; number and unit joined
    // directly when attached; otherwise with one space between.
    std::string text() const;

    friend bool operator==(const DisplayValue&, const DisplayValue&) = default;

private:
    explicit DisplayValue(Payload payload) : payload_(payload) {}

    static const std::array<std::string, 101>& percentTexts();

    Payload payload_;
};

}  // namespace quillmere
