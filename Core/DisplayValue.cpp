/*
 * Turns raw measurements into clamped, rounded values and renders them as text. The numeric
 * factories send missing or invalid input to the placeholder, then clamp, and only then cast to
 * int, because casting a floating-point value outside the int range is undefined. parts picks the
 * number and unit for the stored case, and text joins them. Rounding belongs to the factories: the
 * rendering only divides and prints, and relies on the ranges they set.
 */
#include "Core/DisplayValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillmere {
namespace {

// The literal is split because C is a hex digit: written together, the escape would run on and
// take it in.
constexpr std::string_view degreesCelsius =
    "\xC2\xB0"
    "C";

// Writes a number text into a small stack buffer; every text a display value
// makes fits in it, so rendering allocates nothing beyond the short result.
class NumberWriter {
public:
    NumberWriter& integer(long long value) {
        // to_chars writes no terminator and returns the end of what it wrote, so the difference is
        // the number of characters added.
        size_ += static_cast<std::size_t>(
            std::to_chars(buffer_ + size_, buffer_ + sizeof buffer_, value).ptr -
            (buffer_ + size_));
        return *this;
    }
    // Takes 0 to 99 and keeps the leading zero: 5 is written as 05.
    NumberWriter& twoDigits(int value) {
        buffer_[size_++] = static_cast<char>('0' + value / 10);
        buffer_[size_++] = static_cast<char>('0' + value % 10);
        return *this;
    }
    NumberWriter& character(char c) {
        buffer_[size_++] = c;
        return *this;
    }
    std::string text() const { return std::string(buffer_, size_); }

private:
    char buffer_[32];
    std::size_t size_ = 0;
};

// Rounds to an int; the callers have already clamped the value into range.
int roundedInt(double x) {
    return static_cast<int>(std::round(x));
}

// Fills two texts for each of the five units, which makes exactly ten; a new unit needs a larger
// array here and in the callers.
std::array<std::string, 10> widestTexts(std::string_view (*unitText)(ByteUnit)) {
    std::array<std::string, 10> texts;
    std::size_t i = 0;
    for (const ByteUnit unit : allByteUnits) {
        texts[i++] = std::string("888 ").append(unitText(unit));
        texts[i++] = std::string("8.88 ").append(unitText(unit));
    }
    return texts;
}

}  // namespace

const std::array<std::string, 10>& DisplayValue::widestByteRateTexts() {
    static const std::array<std::string, 10> texts = widestTexts(rateSymbol);
    return texts;
}

const std::array<std::string, 10>& DisplayValue::widestByteTexts() {
    static const std::array<std::string, 10> texts = widestTexts(symbol);
    return texts;
}

// The index is the percent itself, so 0 to 100 needs 101 entries. They are built on the first call
// and kept.
const std::array<std::string, 101>& DisplayValue::percentTexts() {
    static const std::array<std::string, 101> texts = [] {
        std::array<std::string, 101> t;
        for (int p = 0; p <= 100; ++p) {
            t[static_cast<std::size_t>(p)] = std::to_string(p);
        }
        return t;
    }();
    return texts;
}

DisplayValue DisplayValue::fromFraction(std::optional<float> fraction) {
    // NaN has to go first: it would pass both the zero test and the min below and reach the cast
    // to int.
    if (!fraction || std::isnan(*fraction)) {
        return placeholder();
    }
    const float x = *fraction;
    if (x <= 0) {
        return DisplayValue(Percent{0});
    }
    // In float on purpose: 0.005f lies just below 0.005, and its product with
    // 100 comes to 0.5, so 1%, only in float precision.
    return DisplayValue(Percent{static_cast<int>(std::round(std::min(x, 1.0f) * 100.0f))});
}

DisplayValue DisplayValue::fromBytes(std::optional<double> count, ByteScale scale) {
    if (const auto scaled = ScaledBytes::from(count, scale)) {
        return DisplayValue(Bytes{*scaled});
    }
    return placeholder();
}

DisplayValue DisplayValue::fromByteRate(std::optional<double> bytesPerSecond, ByteScale scale) {
    if (const auto scaled = ScaledBytes::from(bytesPerSecond, scale)) {
        return DisplayValue(ByteRate{*scaled});
    }
    return placeholder();
}

DisplayValue DisplayValue::fromMinutes(std::optional<std::int64_t> minutes) {
    if (!minutes || *minutes < 0) {
        return placeholder();
    }
    // 5999 is 99 * 60 + 59, the last minute that reads 99:59. The cap is applied in 64 bits,
    // before the narrowing cast.
    return DisplayValue(Duration{static_cast<int>(std::min<std::int64_t>(*minutes, 5999))});
}

DisplayValue DisplayValue::fromCelsius(std::optional<double> celsius) {
    if (!celsius || !std::isfinite(*celsius)) {
        return placeholder();
    }
    const double x = *celsius;
    if (x <= -99) {
        return DisplayValue(Temperature{-99});
    }
    return DisplayValue(Temperature{roundedInt(std::min(x, 199.0))});
}

DisplayValue DisplayValue::fromWatts(std::optional<double> watts) {
    if (!watts || !std::isfinite(*watts) || *watts < 0) {
        return placeholder();
    }
    // The tenths decide the form, not the raw input: 99.96 W rounds to 1000 tenths and so already
    // shows as 100 W.
    const int tenths = roundedInt(std::min(*watts, 99999.0) * 10);
    if (tenths < 1000) {
        return DisplayValue(Watts{tenths});
    }
    // From 100 W the text shows whole watts, so the value is rounded to them
    // here rather than truncated by the rendering.
    return DisplayValue(Watts{(tenths + 5) / 10 * 10});
}

DisplayValue DisplayValue::fromMegahertz(std::optional<double> megahertz) {
    if (!megahertz || !std::isfinite(*megahertz) || *megahertz <= 0) {
        return placeholder();
    }
    const int m = roundedInt(std::min(*megahertz, 99999.0));
    // 995 is the first value that rounds up to 1000, so it reads 1.00 GHz, while 994 stays 994
    // MHz.
    if (m < 995) {
        return DisplayValue(Frequency{m});
    }
    // Shown in GHz with two decimals: round to the tens of MHz that show.
    return DisplayValue(Frequency{(m + 5) / 10 * 10});
}

DisplayValue DisplayValue::fromRPM(std::optional<double> rpm) {
    if (!rpm || !std::isfinite(*rpm) || *rpm < 0) {
        return placeholder();
    }
    // Dividing before rounding gives the nearest ten: 1234 becomes 123.4, then 123, then 1230.
    return DisplayValue(RPM{roundedInt(std::min(*rpm, 99990.0) / 10) * 10});
}

DisplayValue::Parts DisplayValue::parts() const {
    // One overload per payload case and no catch-all, so a case added to the variant does not
    // compile until it is rendered here. The units are views of string literals and outlive the
    // returned parts.
    struct Render {
        Parts operator()(const Percent& p) const {
            return {percentTexts()[static_cast<std::size_t>(p.value)], "%", true};
        }
        Parts operator()(const Bytes& b) const {
            return {b.scaled.numberText(), symbol(b.scaled.unit), false};
        }
        Parts operator()(const ByteRate& b) const {
            return {b.scaled.numberText(), rateSymbol(b.scaled.unit), false};
        }
        // 125 minutes give 2 and 5, written 2:05.
        Parts operator()(const Duration& d) const {
            return {NumberWriter()
                        .integer(d.minutes / 60)
                        .character(':')
                        .twoDigits(d.minutes % 60)
                        .text(),
                    {},
                    false};
        }
        Parts operator()(const Token& t) const {
            return {std::string(quillmere::text(t.token)), {}, false};
        }
        Parts operator()(const Temperature& t) const {
            return {NumberWriter().integer(t.celsius).text(), degreesCelsius, true};
        }
        Parts operator()(const Watts& w) const {
            NumberWriter number;
            number.integer(w.tenths / 10);
            // Below 1000 the last digit is the decimal, so 125 reads 12.5; from 1000 up it is 0
            // and is left out.
            if (w.tenths < 1000) {
                number.character('.').integer(w.tenths % 10);
            }
            return {number.text(), "W", false};
        }
        Parts operator()(const Frequency& f) const {
            if (f.megahertz < 1000) {
                return {NumberWriter().integer(f.megahertz).text(), "MHz", false};
            }
            // 3460 gives 3 and 460 / 10 = 46, so 3.46; 1050 keeps its zero as 1.05.
            return {NumberWriter()
                        .integer(f.megahertz / 1000)
                        .character('.')
                        .twoDigits(f.megahertz % 1000 / 10)
                        .text(),
                    "GHz", false};
        }
        Parts operator()(const RPM& r) const {
            return {NumberWriter().integer(r.value).text(), "rpm", false};
        }
        Parts operator()(const Placeholder&) const {
            return {std::string(placeholderText), {}, false};
        }
    };
    return std::visit(Render{}, payload_);
}

std::string DisplayValue::text() const {
    Parts p = parts();
    if (!p.unit.empty()) {
        if (!p.attached) {
            p.number += ' ';
        }
        p.number += p.unit;
    }
    // A member of a local is not moved implicitly on return, so the move saves a copy.
    return std::move(p.number);
}

}  // namespace quillmere
