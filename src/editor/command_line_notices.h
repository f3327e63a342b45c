#pragma once
#include <string>

#include "platform/notices.h"

namespace tavok {

// The notices of a command-line run: printed as on any console, and, where no one may see the
// console (a desktop starting the program, output going to files), also shown in a message box.
// The questions get the console's safe answers.
class TCommandLineNotices : public TConsoleNotices {
public:
    explicit TCommandLineNotices(bool showBoxes) : fShowBoxes(showBoxes) {}
    void Notify(const std::string& text, bool serious) override;

private:
    bool fShowBoxes;
};

// Whether a run's notices need a message box too: a display is there to show one, and neither
// standard output nor standard error is a terminal that someone reads.
bool NoticesNeedBoxes(bool usableDisplay);

}  // namespace tavok
