#pragma once
#include <string>

namespace tavok {

// A run that replaces files must not end between two steps of its commit. CatchStopSignals makes
// SIGINT, SIGTERM and SIGHUP only note that the program was asked to stop; the file transaction
// looks at the note between its steps and puts back what it began before the run ends. A second
// signal of the same kind ends the program at once (the next transaction in that folder then
// puts back what the first left).
void CatchStopSignals();
// Throws Message(StoppedText) once a stop signal came.
void ThrowIfStopped();
std::string StoppedText(int signal);

// A write beyond the file-size limit (ulimit -f) fails as on a full disk and is reported as
// such, instead of ending the program with SIGXFSZ halfway through its files.
void IgnoreFileSizeSignal();

}  // namespace tavok
