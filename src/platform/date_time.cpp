/*
 * Formats the current date and time as text, both read from one replaceable clock that falls back
 * to the system's local time.
 */
#include "platform/date_time.h"

#include <cstdio>

namespace tavok {

namespace {

std::function<std::tm()>& Clock() {
    static std::function<std::tm()> clock;
    return clock;
}

std::tm Now() {
    if (Clock()) return Clock()();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

void SetClock(std::function<std::tm()> clock) { Clock() = std::move(clock); }

std::string CurrentDate() {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t = Now();
    char text[32];
    // The double modulo keeps the index within 0 to 11 even if a replaced clock gives an odd
    // month: -1 becomes 11, "Dec".
    std::snprintf(text, sizeof text, "%02d %s %04lld", t.tm_mday, months[(t.tm_mon % 12 + 12) % 12],
                  static_cast<long long>(t.tm_year) + 1900);
    return text;
}

std::string CurrentTime() {
    std::tm t = Now();
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace tavok
