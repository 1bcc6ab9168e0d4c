#include "DesignSystem/Qt/DateTimeText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace quillmere::DateTimeText {

namespace {

QDateTime localTime(double wallSeconds) {
    // Whole seconds, as a clock shows them: 10:59:59.8 is still 10:59.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(wallSeconds)) * 1000);
}

// The locale's short time pattern without seconds; some locales' short
// pattern carries them ("H:mm:ss"), a time of day here never does.
QString shortTimePattern(const QLocale& locale) {
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    pattern.remove(seconds);
    return pattern;
}

// The short pattern with seconds after the minutes, joined as the locale
// joins hours and minutes ("h:mm:ss AP", "HH:mm:ss", "H.mm.ss").
QString patternWithSeconds(const QLocale& locale) {
    QString pattern = shortTimePattern(locale);
    const qsizetype minutes = pattern.indexOf(QStringLiteral("mm"));
    if (minutes < 0) {
        return locale.timeFormat(QLocale::LongFormat);
    }
    const QChar separator = minutes > 0 && !pattern.at(minutes - 1).isLetter()
                                ? pattern.at(minutes - 1)
                                : QLatin1Char(':');
    pattern.insert(minutes + 2, separator + QStringLiteral("ss"));
    return pattern;
}

// The locale's long date without the weekday and with abbreviated month
// names: "dddd, MMMM d, yyyy" reads "MMM d, yyyy", "dddd, d. MMMM yyyy"
// reads "d. MMM yyyy".
QString abbreviatedDatePattern(const QLocale& locale) {
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*"));
    pattern.remove(weekday);
    static const QRegularExpression fullMonth(QStringLiteral("M{4}"));
    pattern.replace(fullMonth, QStringLiteral("MMM"));
    static const QRegularExpression trailing(QStringLiteral("[,\\s]+$"));
    pattern.remove(trailing);
    return pattern;
}

}  // namespace

QString timeOfDay(double wallSeconds) {
    const QLocale locale;
    return locale.toString(localTime(wallSeconds).time(), shortTimePattern(locale));
}

QString timeOfDayWithSeconds(double wallSeconds) {
    const QLocale locale;
    return locale.toString(localTime(wallSeconds).time(), patternWithSeconds(locale));
}

QString abbreviatedDate(double wallSeconds) {
    const QLocale locale;
    return locale.toString(localTime(wallSeconds).date(), abbreviatedDatePattern(locale));
}

QString dateAndTime(double wallSeconds, bool withSeconds) {
    return abbreviatedDate(wallSeconds) + QStringLiteral(", ") +
           (withSeconds ? timeOfDayWithSeconds(wallSeconds) : timeOfDay(wallSeconds));
}

std::string timeOfDayText(double wallSeconds) {
    return timeOfDay(wallSeconds).toStdString();
}

}  // namespace quillmere::DateTimeText
