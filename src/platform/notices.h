#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tavok {

// How the lower layers tell or ask the user. The editor installs a window-based handler;
// command-line runs and tests install a console or scripted one.
class TNoticeHandler {
public:
    virtual ~TNoticeHandler() = default;
    virtual void Notify(const std::string& text, bool serious) = 0;
    // OK / Cancel: true for OK.
    virtual bool Confirm(const std::string& text, bool serious) = 0;
    // Yes / No / Cancel: 1, 0, -1.
    virtual int Proceed(const std::string& text, bool serious) = 0;
    // False when the answers are given without anyone reading the question: a refusal is then
    // no one's decision and is reported as the rule it is.
    virtual bool AsksAPerson() const { return true; }
};

namespace Notices {
void Install(std::shared_ptr<TNoticeHandler> handler);
TNoticeHandler& Current();
inline void Notify(const std::string& text, bool serious = false) { Current().Notify(text, serious); }
inline bool Confirm(const std::string& text, bool serious = false) { return Current().Confirm(text, serious); }
inline int Proceed(const std::string& text, bool serious = false) { return Current().Proceed(text, serious); }
}  // namespace Notices

// Prints notices (serious ones to stderr) and answers every question with the safe choice:
// Confirm gives false (Cancel), Proceed gives 0 (No).
class TConsoleNotices : public TNoticeHandler {
public:
    void Notify(const std::string& text, bool serious) override;
    bool Confirm(const std::string& text, bool serious) override;
    int Proceed(const std::string& text, bool serious) override;
    bool AsksAPerson() const override { return false; }
};

// For tests: records every call and answers from queues (safe choices when a queue is empty).
class TScriptedNotices : public TNoticeHandler {
public:
    struct Call {
        std::string kind;  // "notify", "confirm" or "proceed"
        std::string text;
        bool serious;
    };
    void Notify(const std::string& text, bool serious) override;
    bool Confirm(const std::string& text, bool serious) override;
    int Proceed(const std::string& text, bool serious) override;

    std::vector<Call> calls;
    std::deque<bool> confirmAnswers;
    std::deque<int> proceedAnswers;
};

// Installs a handler for the lifetime of the guard and restores the previous one afterwards.
class TNoticeScope {
public:
    explicit TNoticeScope(std::shared_ptr<TNoticeHandler> handler);
    ~TNoticeScope();
    TNoticeScope(const TNoticeScope&) = delete;
    TNoticeScope& operator=(const TNoticeScope&) = delete;

private:
    std::shared_ptr<TNoticeHandler> fPrevious;
};

}  // namespace tavok
