#include <gtest/gtest.h>

#include <QLocale>

#include "DesignSystem/Qt/DateTimeText.h"
#include "tests/SupportQt/UserLocale.h"

namespace quillmere {
namespace {

// 2026-12-15 15:04:09 UTC, and the same day at 03:04:09 and 00:30:00.
constexpr double afternoon = 1'797'347'049;
constexpr double night = afternoon - 12 * 3600;
constexpr double afterMidnight = afternoon - 15 * 3600 - 4 * 60 - 9 + 30 * 60;

QString plain(QString text) {
    // Some locale data put a narrow no-break space before the day period.
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

TEST(DateTimeTextTests, TimesAndDatesFollowTheUsersLocale) {
    const struct {
        const char* name;
        QLocale locale;
        QString afternoon;  // timeOfDay
        QString night;
        QString afterMidnight;
        QString withSeconds;
        QString date;
    } cases[] = {
        {"C: 24 hours", QLocale::c(), "15:04", "03:04", "00:30", "15:04:09", "15 Dec 2026"},
        {"de_DE: 24 hours, abbreviated month", QLocale(QLocale::German, QLocale::Germany), "15:04",
         "03:04", "00:30", "15:04:09", "15. Dez. 2026"},
        // 3 PM and 3 AM must not read alike.
        {"en_US: 12 hours", QLocale(QLocale::English, QLocale::UnitedStates), "3:04 PM", "3:04 AM",
         "12:30 AM", "3:04:09 PM", "Dec 15, 2026"},
        // Hours and minutes joined by a full stop, and so the seconds.
        {"fi_FI: a full stop between", QLocale(QLocale::Finnish, QLocale::Finland), "15.04", "3.04",
         "0.30", "15.04.09", "15. jouluk. 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::UserLocale user(c.locale, "UTC");
        EXPECT_EQ(plain(DateTimeText::timeOfDay(afternoon)), c.afternoon);
        EXPECT_EQ(plain(DateTimeText::timeOfDay(night)), c.night);
        EXPECT_EQ(plain(DateTimeText::timeOfDay(afterMidnight)), c.afterMidnight);
        EXPECT_EQ(plain(DateTimeText::timeOfDayWithSeconds(afternoon)), c.withSeconds);
        EXPECT_EQ(plain(DateTimeText::abbreviatedDate(afternoon)), c.date);
        EXPECT_EQ(plain(DateTimeText::dateAndTime(afternoon, false)), c.date + ", " + c.afternoon);
        EXPECT_EQ(plain(DateTimeText::dateAndTime(afternoon, true)), c.date + ", " + c.withSeconds);
        EXPECT_EQ(QString::fromStdString(DateTimeText::timeOfDayText(afternoon)),
                  DateTimeText::timeOfDay(afternoon));
    }
}

TEST(DateTimeTextTests, TimesAreLocalAndWholeSeconds) {
    testing::UserLocale user(QLocale(QLocale::German, QLocale::Germany), "Europe/Berlin");
    EXPECT_EQ(DateTimeText::timeOfDay(afternoon), "16:04");
    // July: summer time.
    EXPECT_EQ(DateTimeText::timeOfDay(1'784'118'840), "14:34");
    // 15:04:59.9 is still 15:04.
    EXPECT_EQ(DateTimeText::timeOfDayWithSeconds(afternoon + 50.9), "16:04:59");
    EXPECT_EQ(DateTimeText::timeOfDay(afternoon + 50.9), "16:04");
}

}  // namespace
}  // namespace quillmere
