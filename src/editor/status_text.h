#pragma once
#include <string>

namespace tavok {

// Shows text in the status bar of MainWindow at once (repainted before the call returns, so a
// blocking command's progress is seen). Does nothing while there is no main window.
void SetStatusText(const std::string& text);

// What the status bar of MainWindow shows; "" while there is no main window.
std::string StatusText();

}  // namespace tavok
