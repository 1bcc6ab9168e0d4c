#include <gtest/gtest.h>

#include <QLocale>

#include "DesignSystem/Qt/DateTimeText.h"
#include "tests/SupportQt/QtPrinters.h"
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
        QString dateAndTime;  // of the afternoon, without seconds
    } cases[] = {
        {"C: 24 hours", QLocale::c(), "15:04", "03:04", "00:30", "15:04:09", "15 Dec 2026",
         "15 Dec 2026, 15:04"},
        {"de_DE: 24 hours, abbreviated month", QLocale(QLocale::German, QLocale::Germany), "15:04",
         "03:04", "00:30", "15:04:09", "15. Dez. 2026", "15. Dez. 2026, 15:04"},
        // 3 PM and 3 AM must not read alike.
        {"en_US: 12 hours", QLocale(QLocale::English, QLocale::UnitedStates), "3:04 PM", "3:04 AM",
         "12:30 AM", "3:04:09 PM", "Dec 15, 2026", "Dec 15, 2026, 3:04 PM"},
        // Hours and minutes joined by a full stop, and so the seconds; the
        // date and the time joined by a word.
        {"fi_FI: a full stop between", QLocale(QLocale::Finnish, QLocale::Finland), "15.04", "3.04",
         "0.30", "15.04.09", "15. jouluk. 2026", "15. jouluk. 2026 klo 15.04"},
        // Hours, minutes and seconds with their units.
        {"fr_CA: units between", QLocale(QLocale::French, QLocale::Canada), "15 h 04", "03 h 04",
         "00 h 30", "15 h 04 min 09 s", "15 d\u00E9c. 2026", "15 d\u00E9c. 2026, 15 h 04"},
        {"ja_JP: year first, 24 hours", QLocale(QLocale::Japanese, QLocale::Japan), "15:04", "3:04",
         "0:30", "15:04:09", "2026\u5E7412\u670815\u65E5", "2026\u5E7412\u670815\u65E5 15:04"},
        // Languages that Qt knows and ICU does not: ICU would write its root
        // patterns ("2026 M12 15"), so Qt's own formats serve, the year whole
        // and no time zone after the seconds.
        {"nds_DE: Low German from Qt", QLocale(QStringLiteral("nds_DE")), "Kl. 15.04", "Kl. 3.04",
         "Kl. 0.30", "Klock 15.04:09", "15.12.2026", "15.12.2026 Kl. 15.04"},
        {"oc_FR: Occitan from Qt", QLocale(QStringLiteral("oc_FR")), "15:04", "03:04", "00:30",
         "15:04:09", "2026-12-15", "2026-12-15 15:04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::UserLocale user(c.locale, "UTC");
        EXPECT_EQ(plain(DateTimeText::timeOfDay(afternoon)), c.afternoon);
        EXPECT_EQ(plain(DateTimeText::timeOfDay(night)), c.night);
        EXPECT_EQ(plain(DateTimeText::timeOfDay(afterMidnight)), c.afterMidnight);
        EXPECT_EQ(plain(DateTimeText::timeOfDayWithSeconds(afternoon)), c.withSeconds);
        EXPECT_EQ(plain(DateTimeText::abbreviatedDate(afternoon)), c.date);
        EXPECT_EQ(plain(DateTimeText::dateAndTime(afternoon, false)), c.dateAndTime);
        EXPECT_EQ(QString::fromStdString(DateTimeText::timeOfDayText(afternoon)),
                  DateTimeText::timeOfDay(afternoon));
    }
}

// A number written in the locale's own digits, leading zeros kept.
QString localDigits(const QLocale& locale, const QString& number) {
    const char32_t zero = locale.zeroDigit().toUcs4().value(0, U'0');
    QString out;
    for (QChar c : number) {
        const char32_t digit = zero + static_cast<char32_t>(c.unicode() - u'0');
        out += QString::fromUcs4(&digit, 1);
    }
    return out;
}

// Punctuation and blanks that join the parts of a date or time (Latin,
// Arabic, Myanmar and Ethiopic commas among them); none may open or close a
// text, as they did when a date was cut out of the locale's long pattern
// (an Urdu date began with an Arabic comma).
bool isJoiner(QChar c) {
    static const QString joiners = QStringLiteral(",:-/ \u00A0\u202F\u060C\u104A\u104B\u1363");
    return c.isSpace() || joiners.contains(c);
}

TEST(DateTimeTextTests, EveryLocaleGetsWholeDatesAndTimesInItsOwnDigits) {
    const struct {
        const char* name;
        QLocale locale;
    } cases[] = {
        {"C", QLocale::c()},
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        {"ja_JP", QLocale(QLocale::Japanese, QLocale::Japan)},
        {"fr_CA: hours and minutes with units", QLocale(QLocale::French, QLocale::Canada)},
        {"ar_EG: Arabic digits and comma", QLocale(QLocale::Arabic, QLocale::Egypt)},
        {"ur_PK", QLocale(QLocale::Urdu, QLocale::Pakistan)},
        {"my_MM: Myanmar digits, year first", QLocale(QLocale::Burmese, QLocale::Myanmar)},
        {"ti_ET: Ethiopic comma", QLocale(QLocale::Tigrinya, QLocale::Ethiopia)},
        {"ug_CN: year first, right to left", QLocale(QLocale::Uyghur, QLocale::China)},
        // The Gregorian year, as in every other date the desktop shows.
        {"fa_IR: Persian digits", QLocale(QLocale::Persian, QLocale::Iran)},
        {"th_TH", QLocale(QLocale::Thai, QLocale::Thailand)},
        {"nds_DE: Qt's own formats", QLocale(QStringLiteral("nds_DE"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::UserLocale user(c.locale, "UTC");
        const QString day = localDigits(c.locale, "15");
        const QString year = localDigits(c.locale, "2026");
        const QString month = c.locale.monthName(12, QLocale::ShortFormat);
        const QString hour24 = localDigits(c.locale, "15");
        const QString hour12 = localDigits(c.locale, "3");
        const QString minute = localDigits(c.locale, "04");
        const QString second = localDigits(c.locale, "09");

        const QString date = DateTimeText::abbreviatedDate(afternoon);
        const QString time = DateTimeText::timeOfDay(afternoon);
        const QString withSeconds = DateTimeText::timeOfDayWithSeconds(afternoon);
        const QString dateAndTime = DateTimeText::dateAndTime(afternoon, false);
        const QString dateAndTimeWithSeconds = DateTimeText::dateAndTime(afternoon, true);
        for (const QString& text : {date, time, withSeconds, dateAndTime, dateAndTimeWithSeconds}) {
            SCOPED_TRACE(text.toStdString());
            ASSERT_FALSE(text.isEmpty());
            EXPECT_FALSE(isJoiner(text.front()));
            EXPECT_FALSE(isJoiner(text.back()));
        }
        EXPECT_TRUE(date.contains(day) && date.contains(year) &&
                    (date.contains(month) || date.contains(localDigits(c.locale, "12"))))
            << date.toStdString();
        EXPECT_FALSE(date.contains(minute)) << date.toStdString();
        for (const QString& text : {time, withSeconds}) {
            EXPECT_TRUE((text.contains(hour24) || text.contains(hour12)) && text.contains(minute))
                << text.toStdString();
            EXPECT_FALSE(text.contains(year)) << text.toStdString();
        }
        EXPECT_FALSE(time.contains(second)) << time.toStdString();
        EXPECT_TRUE(withSeconds.contains(second)) << withSeconds.toStdString();
        EXPECT_TRUE(dateAndTime.contains(date) && dateAndTime.contains(time))
            << dateAndTime.toStdString();
        EXPECT_TRUE(dateAndTimeWithSeconds.contains(date) &&
                    dateAndTimeWithSeconds.contains(withSeconds))
            << dateAndTimeWithSeconds.toStdString();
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
