#pragma once

#include <QLocale>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quillmere::testing {

// The user's locale (QLocale's default) and time zone (TZ) for the life of
// this object; both are put back afterwards. Views read them when they make
// their texts, so make the view after this.
class UserLocale {
public:
    UserLocale(const QLocale& locale, const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            savedZone_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
        QLocale::setDefault(locale);
    }
    ~UserLocale() {
        QLocale::setDefault(QLocale::system());
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

private:
    std::optional<std::string> savedZone_;
};

}  // namespace quillmere::testing
