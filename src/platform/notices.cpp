/*
 * Routes every notice and question to one process-wide handler, which starts as the console one.
 * TNoticeScope swaps that handler for a while, and TScriptedNotices records the calls and plays
 * back prepared answers.
 */
#include "platform/notices.h"

#include <cstdio>

namespace tavok {

namespace {

std::shared_ptr<TNoticeHandler>& Handler() {
    static std::shared_ptr<TNoticeHandler> handler = std::make_shared<TConsoleNotices>();
    return handler;
}

void Print(const std::string& text, bool serious) {
    std::FILE* out = serious ? stderr : stdout;
    std::fprintf(out, "%s\n", text.c_str());
    // Flushing at once keeps notices on stdout and stderr in the order of the calls.
    std::fflush(out);
}

}  // namespace

void Notices::Install(std::shared_ptr<TNoticeHandler> handler) {
    // A null handler brings back the console one, so Current always has an object to return.
    Handler() = handler ? std::move(handler) : std::make_shared<TConsoleNotices>();
}

TNoticeHandler& Notices::Current() { return *Handler(); }

void TConsoleNotices::Notify(const std::string& text, bool serious) { Print(text, serious); }

bool TConsoleNotices::Confirm(const std::string& text, bool serious) {
    Print(text, serious);
    Print("(answered: Cancel)", serious);
    return false;
}

int TConsoleNotices::Proceed(const std::string& text, bool serious) {
    Print(text, serious);
    Print("(answered: No)", serious);
    return 0;
}

void TScriptedNotices::Notify(const std::string& text, bool serious) { calls.push_back({"notify", text, serious}); }

bool TScriptedNotices::Confirm(const std::string& text, bool serious) {
    calls.push_back({"confirm", text, serious});
    // The call is recorded before this test, so a question without a prepared answer still appears
    // in calls.
    if (confirmAnswers.empty()) return false;
    bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

int TScriptedNotices::Proceed(const std::string& text, bool serious) {
    calls.push_back({"proceed", text, serious});
    if (proceedAnswers.empty()) return 0;
    int answer = proceedAnswers.front();
    proceedAnswers.pop_front();
    return answer;
}

// The old handler is copied before Install replaces it. Nested scopes must end in reverse order,
// or an older handler comes back too early.
TNoticeScope::TNoticeScope(std::shared_ptr<TNoticeHandler> handler) : fPrevious(Handler()) {
    Notices::Install(std::move(handler));
}

TNoticeScope::~TNoticeScope() { Notices::Install(fPrevious); }

}  // namespace tavok
