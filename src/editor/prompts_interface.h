#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notices.h"

// The prompts as the editor's operations ask through them, without their Qt implementation
// (prompts.h), which the dialogs below it serve. Both are defined in prompts.cpp.

namespace tavok {

// Every requester and message box of the editor's commands and pages. The notice part is the
// notice interface itself, so the engine's questions and the editor's reach the same place.
// File filters read "Description:ext,ext;Description:*"; an empty filter offers every file.
class TPrompts : public TNoticeHandler {
public:
    // The chosen path, or "" when cancelled.
    virtual std::string OpenFile(const std::string& title, const std::string& filter,
                                 const std::string& startPath = "") = 0;
    virtual std::string SaveFile(const std::string& title, const std::string& filter,
                                 const std::string& startPath = "") = 0;
    // The chosen folder, or "" when cancelled.
    virtual std::string Folder(const std::string& title, const std::string& startPath = "") = 0;
    // The text entered, or "" when cancelled.
    virtual std::string Input(const std::string& title, const std::string& text) = 0;
    // The index of the chosen option, or -1. No options give -1 and one option 0, both without
    // asking; preselected outside the options preselects none.
    int Select(const std::string& title, const std::vector<std::string>& options, int preselected);

protected:
    // Asked only with two or more options.
    virtual int SelectFromList(const std::string& title, const std::vector<std::string>& options,
                               int preselected) = 0;
};

// The answer of a choice between count options that needs no dialog: -1 for none, 0 for one.
std::optional<int> SelectionWithoutDialog(size_t count);

namespace Prompts {
// Installs the prompts, and installs them as the notice handler too. Null installs the Qt prompts.
void Install(std::shared_ptr<TPrompts> prompts);
// The Qt prompts until others are installed.
TPrompts& Current();
}  // namespace Prompts

// Installs prompts (and with them the notices) for the lifetime of the guard, then restores both.
class TPromptScope {
public:
    explicit TPromptScope(std::shared_ptr<TPrompts> prompts);
    ~TPromptScope();
    TPromptScope(const TPromptScope&) = delete;
    TPromptScope& operator=(const TPromptScope&) = delete;

private:
    std::shared_ptr<TPrompts> fPrevious, fInstalled;
    TNoticeScope fNotices;
};

}  // namespace tavok
