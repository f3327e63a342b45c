#pragma once
#include <deque>
#include <string>
#include <vector>

#include "editor/prompts.h"

namespace tavok::testing {

// Prompts for tests: every call is recorded, answers come from queues, and an empty queue gives
// the safe answer (cancel for requesters and dialogs, false for confirmations, 0 for questions).
class TScriptedPrompts : public TPrompts {
public:
    struct Call {
        std::string kind;  // "open", "save", "folder", "notify", "confirm", "proceed", "input", "select"
        std::string title;
        std::string text;    // the message, the input's start text or the requester's start path
        std::string filter;  // file requesters only
        bool serious = false;
        std::vector<std::string> options;  // select only
        int preselected = -1;
    };

    std::vector<Call> calls;
    std::deque<std::string> openAnswers, saveAnswers, folderAnswers, inputAnswers;
    std::deque<bool> confirmAnswers;
    std::deque<int> proceedAnswers, selectAnswers;

    std::string OpenFile(const std::string& title, const std::string& filter, const std::string& startPath) override {
        Record("open", title, startPath, filter);
        return Next(openAnswers, std::string());
    }
    std::string SaveFile(const std::string& title, const std::string& filter, const std::string& startPath) override {
        Record("save", title, startPath, filter);
        return Next(saveAnswers, std::string());
    }
    std::string Folder(const std::string& title, const std::string& startPath) override {
        Record("folder", title, startPath);
        return Next(folderAnswers, std::string());
    }
    void Notify(const std::string& text, bool serious) override { Record("notify", "", text, "", serious); }
    bool Confirm(const std::string& text, bool serious) override {
        Record("confirm", "", text, "", serious);
        return Next(confirmAnswers, false);
    }
    int Proceed(const std::string& text, bool serious) override {
        Record("proceed", "", text, "", serious);
        return Next(proceedAnswers, 0);
    }
    std::string Input(const std::string& title, const std::string& text) override {
        Record("input", title, text);
        return Next(inputAnswers, std::string());
    }

    // The kinds of the calls so far, in order.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Call& call : calls) kinds.push_back(call.kind);
        return kinds;
    }

protected:
    int SelectFromList(const std::string& title, const std::vector<std::string>& options, int preselected) override {
        Call& call = Record("select", title, "");
        call.options = options;
        call.preselected = preselected;
        return Next(selectAnswers, -1);
    }

private:
    Call& Record(const std::string& kind, const std::string& title, const std::string& text,
                 const std::string& filter = "", bool serious = false) {
        Call call;
        call.kind = kind;
        call.title = title;
        call.text = text;
        call.filter = filter;
        call.serious = serious;
        return calls.emplace_back(std::move(call));
    }

    template <typename T>
    static T Next(std::deque<T>& answers, T safe) {
        if (answers.empty()) return safe;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace tavok::testing
