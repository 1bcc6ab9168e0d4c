#pragma once

#include <QString>

#include <string>

// The one formatter of times of day and dates that people read: the user's
// locale (QLocale's default) and the local time zone, 12 or 24 hours, the
// order, separators and digits as the locale writes them (ICU's patterns for
// the locale), in the Gregorian calendar. Text that is written and read
// back never goes through here.
namespace quillmere::DateTimeText {

// Hours and minutes in the locale's short time, no date: "3:05 PM", "15:05".
QString timeOfDay(double wallSeconds);
// The same with seconds: "3:05:09 PM", "15:05:09".
QString timeOfDayWithSeconds(double wallSeconds);
// The locale's abbreviated date: "Dec 15, 2026", "15. Dez. 2026".
QString abbreviatedDate(double wallSeconds);
// The abbreviated date and the time of day (with seconds when asked), joined
// as the locale joins them: "Dec 15, 2026, 3:05 PM".
QString dateAndTime(double wallSeconds, bool withSeconds);

// `timeOfDay` for the logic layer's texts, which take UTF-8.
std::string timeOfDayText(double wallSeconds);

}  // namespace quillmere::DateTimeText
