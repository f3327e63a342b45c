/*
 * Hands each notice to the console first, then to a Qt box if wanted; one stream still on a
 * terminal rules boxes out.
 */
#include "editor/command_line_notices.h"

#include <unistd.h>

#include "editor/qt_bridge.h"

namespace tavok {

void TCommandLineNotices::Notify(const std::string& text, bool serious) {
    TConsoleNotices::Notify(text, serious);
    if (fShowBoxes) TQtNotices().Notify(text, serious);
}

bool NoticesNeedBoxes(bool usableDisplay) {
    return usableDisplay && !isatty(STDOUT_FILENO) && !isatty(STDERR_FILENO);
}

}  // namespace tavok
