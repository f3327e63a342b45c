#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include "support/temp_dir.h"

namespace tavok {
namespace {

// Switches to a German locale for the test's lifetime: the machine's own when it has one, else
// one compiled into a temporary folder with localedef. Active() says whether either worked.
class TGermanLocale {
public:
    TGermanLocale() : fOld(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        std::string command = "localedef -i de_DE -f UTF-8 '" + fDir.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        setenv("LOCPATH", fDir.Path().c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~TGermanLocale() {
        std::setlocale(LC_ALL, fOld.c_str());
        unsetenv("LOCPATH");
    }
    // Whether the C library now names March in German.
    bool Active() const {
        std::tm march{};
        march.tm_mon = 2;
        char text[32];
        std::strftime(text, sizeof text, "%b", &march);
        return std::string(text) != "Mar";
    }

private:
    std::string fOld;
    testing::TempDir fDir;
};

TEST(DateTimeTest, EnglishMonthsWhateverTheLocale) {
    TGermanLocale locale;
    if (!locale.Active()) std::cout << "no German locale available; checking under the C locale\n";
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) {
        SetClock([m] {
            std::tm t{};
            t.tm_year = 99;
            t.tm_mon = m;
            t.tm_mday = 3;
            t.tm_hour = 4;
            t.tm_min = 5;
            t.tm_sec = 6;
            return t;
        });
        EXPECT_EQ(CurrentDate(), std::string("03 ") + months[m] + " 1999");
        EXPECT_EQ(CurrentTime(), "04:05:06");
    }
    SetClock({});
}

TEST(DateTimeTest, OutOfRangeFieldsStaySafe) {
    SetClock([] {
        std::tm t{};
        t.tm_year = INT_MAX;
        t.tm_mon = -1;
        t.tm_mday = 31;
        t.tm_hour = 23;
        t.tm_min = 59;
        t.tm_sec = 60;
        return t;
    });
    EXPECT_EQ(CurrentDate(), "31 Dec 2147485547");
    EXPECT_EQ(CurrentTime(), "23:59:60");
    SetClock({});
}

// True when text has the form of pattern: '9' a digit, 'A' an upper-case and 'a' a lower-case
// letter, anything else itself.
bool HasForm(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        bool ok = pattern[i] == '9'   ? std::isdigit(c)
                  : pattern[i] == 'A' ? std::isupper(c)
                  : pattern[i] == 'a' ? std::islower(c)
                                      : c == pattern[i];
        if (!ok) return false;
    }
    return true;
}

TEST(DateTimeTest, TheRealClockHasTheForm) {
    EXPECT_TRUE(HasForm(CurrentDate(), "99 Aaa 9999")) << CurrentDate();
    EXPECT_TRUE(HasForm(CurrentTime(), "99:99:99")) << CurrentTime();
}

}  // namespace
}  // namespace tavok
