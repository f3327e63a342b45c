#pragma once
#include <ctime>
#include <functional>
#include <string>

namespace tavok {

// The current date as "%d %b %Y" and time as "%H:%M:%S", with English month names whatever
// the locale.
std::string CurrentDate();
std::string CurrentTime();

// Replaces the clock (local broken-down time) for tests; an empty function restores the real one.
void SetClock(std::function<std::tm()> clock);

}  // namespace tavok
