#pragma once
#include <string>

namespace tavok {

// The program's log, "log.txt" in the working directory, created on first use.
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

// Opens the log unless it is open or disabled; an opened log is closed at program exit.
void OpenLog();
void LogLine(const std::string& text);
void LogText(const std::string& text);
void LogBlankLine();
void LogSection(const std::string& title);
void LogOK();
void LogError();
void SetLogSection(const std::string& title);
void ClearLogSection();
void SetLogDisabled(bool disabled);
void CloseLog();
// "" while every line so far reached the log file; once opening or writing it failed, the
// sentence that tells the user so.
std::string LogFailureText();

}  // namespace tavok
