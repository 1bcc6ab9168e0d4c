#include "DesignSystem/Qt/DateTimeText.h"

#include <QDateTime>
#include <QLocale>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::DateTimeText {

namespace {

// What the texts are made of, as ICU pattern skeletons: the generator turns
// each into the locale's own pattern, with its order, separators, digits and
// 12- or 24-hour clock ("j" is the hour in the locale's own cycle).
enum class Text { time, timeWithSeconds, date, dateAndTime, dateAndTimeWithSeconds };
constexpr const char16_t* skeletons[] = {u"jm", u"jms", u"yMMMd", u"yMMMdjm", u"yMMMdjms"};
constexpr std::size_t textCount = std::size(skeletons);

// The locale whose dates and times the user reads. The system's is the one
// its environment names for times (LC_ALL, then LC_TIME, then LANG), which
// Qt also takes for its own time and date formats: "LANG=en_US.UTF-8
// LC_TIME=en_GB.UTF-8" reads British dates.
QLocale timeLocale(const QLocale& locale) {
    if (locale != QLocale::system()) {
        return locale;
    }
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) {
            return QLocale(name);  // "de_DE.UTF-8"; "C.UTF-8" and "POSIX" are Qt's C
        }
    }
    return locale;
}

// ICU's locale for a Qt locale, in the Gregorian calendar, which Qt and the
// desktop's clocks use in every locale (ICU would take the Persian year in
// Iran and the Buddhist one in Thailand). Qt's C locale is English with a
// 24-hour clock and the day before the month, as ICU's English of Europe
// writes them.
icu::Locale icuLocale(const QLocale& qtLocale) {
    const QLocale locale = timeLocale(qtLocale);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result =
        locale.language() == QLocale::C
            ? icu::Locale("en_150")
            : icu::Locale::forLanguageTag(locale.bcp47Name().toStdString().c_str(), status);
    if (U_FAILURE(status)) {
        result = icu::Locale::getRoot();
    }
    status = U_ZERO_ERROR;
    result.setKeywordValue("calendar", "gregorian", status);
    return result;
}

// Whether ICU has data for the locale's language. For one it lacks (Low
// German, Occitan, Walloon...) it would fall back to its root patterns and
// write "2026 M12 15"; Qt's own formats are better there.
bool icuKnowsLanguage(const icu::Locale& locale) {
    static const std::set<std::string> languages = [] {
        std::set<std::string> known;
        std::int32_t count = 0;
        const icu::Locale* available = icu::Locale::getAvailableLocales(count);
        for (std::int32_t i = 0; i < count; ++i) {
            known.insert(available[i].getLanguage());
        }
        return known;
    }();
    return languages.count(locale.getLanguage()) != 0;
}

// One locale's formatters, made once. A formatter's clock is UTC and it is
// given local wall time (see `localWallTime`), so the time zone stays the
// one Qt reads, as for every other time the app shows.
struct Formatters {
    std::unique_ptr<icu::SimpleDateFormat> formats[textCount];

    explicit Formatters(const QLocale& qtLocale) {
        const icu::Locale locale = icuLocale(qtLocale);
        if (!icuKnowsLanguage(locale)) {
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            return;
        }
        for (std::size_t i = 0; i < textCount; ++i) {
            status = U_ZERO_ERROR;
            const icu::UnicodeString pattern = generator->getBestPattern(skeletons[i], status);
            if (U_FAILURE(status)) {
                continue;
            }
            auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_FAILURE(status)) {
                continue;
            }
            format->setTimeZone(*icu::TimeZone::getGMT());
            formats[i] = std::move(format);
        }
    }
};

// The formatters of the user's locale. Per thread, as an ICU formatter may
// not be used by two threads at once; kept for every locale met, which is
// one in the app.
const Formatters& formattersFor(const QLocale& locale) {
    thread_local std::vector<std::pair<QLocale, std::unique_ptr<Formatters>>> cache;
    for (const auto& [known, formatters] : cache) {
        if (known == locale) {
            return *formatters;
        }
    }
    cache.emplace_back(locale, std::make_unique<Formatters>(locale));
    return *cache.back().second;
}

QDateTime localTime(qint64 wholeSeconds) {
    return QDateTime::fromMSecsSinceEpoch(wholeSeconds * 1000);
}

// Whole seconds, as a clock shows them: 10:59:59.8 is still 10:59.
qint64 wholeSeconds(double wallSeconds) {
    return static_cast<qint64>(std::floor(wallSeconds));
}

// The local wall time of an instant, as milliseconds of the UTC clock.
UDate localWallTime(qint64 seconds) {
    return static_cast<UDate>(seconds + localTime(seconds).offsetFromUtc()) * 1000.0;
}

// A Qt date or time pattern with each unquoted run of `letter` replaced by
// what `rewrite` makes of the run's length.
template <typename Rewrite>
QString rewriteRuns(const QString& pattern, QChar letter, Rewrite rewrite) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == letter) {
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern[i + run] == letter) {
                ++run;
            }
            out += rewrite(run);
            i += run - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Qt's long time without its time zone, which no other text here shows:
// "'Klock' H.mm:ss (t)" gives "'Klock' H.mm:ss".
QString withoutTimeZone(const QString& pattern) {
    QString out = rewriteRuns(pattern, QLatin1Char('t'), [](qsizetype) { return QString(); });
    out.remove(QStringLiteral("()"));
    return out.trimmed();
}

// Qt's short date with the whole year, as the other dates here have it.
QString withWholeYear(const QString& pattern) {
    return rewriteRuns(pattern, QLatin1Char('y'), [](qsizetype run) {
        return run == 2 ? QStringLiteral("yyyy") : QString(run, QLatin1Char('y'));
    });
}

// Qt's own formats, for a locale ICU has no data for (or ICU without its
// data): the short time, the long time without its zone, the short date with
// the whole year, and the date before the time.
QString qtFormat(Text text, const QLocale& userLocale, qint64 seconds) {
    const QLocale locale = timeLocale(userLocale);
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    const QString timeWithSeconds = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    const QString date = withWholeYear(locale.dateFormat(QLocale::ShortFormat));
    QString pattern;
    switch (text) {
        case Text::time:
            pattern = time;
            break;
        case Text::timeWithSeconds:
            pattern = timeWithSeconds;
            break;
        case Text::date:
            pattern = date;
            break;
        case Text::dateAndTime:
            pattern = date + QLatin1Char(' ') + time;
            break;
        case Text::dateAndTimeWithSeconds:
            pattern = date + QLatin1Char(' ') + timeWithSeconds;
            break;
    }
    return locale.toString(localTime(seconds), pattern);
}

QString format(Text text, double wallSeconds) {
    const QLocale locale;
    const qint64 seconds = wholeSeconds(wallSeconds);
    const auto& format = formattersFor(locale).formats[static_cast<std::size_t>(text)];
    if (!format) {
        return qtFormat(text, locale, seconds);
    }
    icu::UnicodeString out;
    format->format(localWallTime(seconds), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

}  // namespace

QString timeOfDay(double wallSeconds) {
    return format(Text::time, wallSeconds);
}

QString timeOfDayWithSeconds(double wallSeconds) {
    return format(Text::timeWithSeconds, wallSeconds);
}

QString abbreviatedDate(double wallSeconds) {
    return format(Text::date, wallSeconds);
}

QString dateAndTime(double wallSeconds, bool withSeconds) {
    return format(withSeconds ? Text::dateAndTimeWithSeconds : Text::dateAndTime, wallSeconds);
}

std::string timeOfDayText(double wallSeconds) {
    return timeOfDay(wallSeconds).toStdString();
}

}  // namespace quillmere::DateTimeText
