/*
 * Writes a text log through one shared stream, opened by the first line or text that needs it.
 * Public calls pass LogIsOpen and end in WriteToLog, which swallows stream errors and only sets a
 * flag. Two more flags track whether the file stands at a line start and whether its last line is
 * blank. The title must be set before the first output, since the heading is written on opening.
 * This state has no lock.
 */
#include "core/log.h"

#include "platform/app.h"
#include "platform/date_time.h"
#include "platform/file_stream.h"

namespace tavok {

namespace {

const char kLogFileName[] = "log.txt";
const std::string kSectionRule(40, '=');

// Built on first use, so it is ready even for a caller that runs before main.
std::string& Title() {
    static std::string title = "Tavok (BETA Version 1.014)";
    return title;
}

bool LogDisabled = false;
std::shared_ptr<TFileStream> LogStream;
bool LogAtLineStart = false;
bool LogLastLineEmpty = false;
bool LogWriteFailed = false;
std::string LogSectionTitle;

std::string DateAndTime() { return CurrentDate() + " - " + CurrentTime(); }

// Logging never fails its callers: a write that does not get through is dropped, and noted for
// LogFailureText.
void WriteToLog(const std::string& text, bool endLine, bool flush) {
    try {
        LogStream->WriteString(text);
        if (endLine) LogStream->WriteBytes("\r\n", 2);
        if (flush) LogStream->Flush();
    } catch (const TStreamException&) {
        LogWriteFailed = true;
    }
    // Also notes a failure that raised no TStreamException.
    if (LogStream->Failed()) LogWriteFailed = true;
}

bool LogIsOpen() {
    OpenLog();
    return !LogDisabled && LogStream;
}

}  // namespace

void SetApplicationTitle(const std::string& title) { Title() = title; }

const std::string& ApplicationTitle() { return Title(); }

void OpenLog() {
    if (LogDisabled || LogStream) return;
    LogStream = TFileStream::OpenWrite(kLogFileName);
    if (!LogStream) {
        LogWriteFailed = true;
        return;
    }
    // The log is closed at program exit. The title must outlive that exit action, so it is made
    // first.
    static const bool closesAtExit = (ApplicationTitle(), OnProgramEnd(CloseLog), true);
    (void)closesAtExit;
    std::string head = ApplicationTitle() + " - Log File";
    WriteToLog(head, true, false);
    WriteToLog(std::string(head.size(), '='), true, false);
    WriteToLog("Created: " + DateAndTime(), true, false);
    WriteToLog("", true, false);
    LogAtLineStart = true;
    LogLastLineEmpty = false;
}

void LogLine(const std::string& text) {
    if (!LogIsOpen()) return;
    WriteToLog(text, true, true);
    // Must be worked out before LogAtLineStart changes: an empty text that merely ends a line
    // begun by LogText is not a blank line.
    LogLastLineEmpty = LogAtLineStart && text.empty();
    LogAtLineStart = true;
}

void LogText(const std::string& text) {
    if (!LogIsOpen()) return;
    WriteToLog(text, false, true);
    LogAtLineStart = false;
    LogLastLineEmpty = false;
}

// After LogText this writes two line ends, one to finish the line and one for the blank; after a
// blank line it writes nothing.
void LogBlankLine() {
    if (LogDisabled || !LogStream) return;
    while (!LogLastLineEmpty) LogLine("");
}

void LogSection(const std::string& title) {
    if (!LogIsOpen()) return;
    LogBlankLine();
    LogLine(kSectionRule);
    LogLine(title);
    LogLine(kSectionRule);
    LogBlankLine();
}

void LogOK() { LogLine("OK"); }

void LogError() { LogLine("ERROR"); }

// Only stored here; CloseLog writes it as the last section.
void SetLogSection(const std::string& title) { LogSectionTitle = title; }

void ClearLogSection() { LogSectionTitle.clear(); }

// An open file stays open, and CloseLog still adds its closing line.
void SetLogDisabled(bool disabled) { LogDisabled = disabled; }

std::string LogFailureText() {
    // The flag is never cleared, so one dropped write marks the whole run.
    if (!LogWriteFailed) return "";
    return std::string("The log file \"") + kLogFileName + "\" could not be written; the log of this run is missing or "
           "incomplete.";
}

void CloseLog() {
    if (!LogStream) return;
    if (!LogSectionTitle.empty()) LogSection(LogSectionTitle);
    LogBlankLine();
    WriteToLog("Closed: " + DateAndTime(), true, true);
    LogStream->Close();
    LogStream = nullptr;
}

}  // namespace tavok
