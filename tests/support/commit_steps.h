#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"
#include "project/file_transaction.h"

namespace tavok::testing {

// Puts a hook on the steps of every file transaction while it lives.
class TCommitStepScope {
public:
    explicit TCommitStepScope(TCommitStepHook hook) { SetCommitStepHook(std::move(hook)); }
    ~TCommitStepScope() { SetCommitStepHook(nullptr); }
    TCommitStepScope(const TCommitStepScope&) = delete;
    TCommitStepScope& operator=(const TCommitStepScope&) = delete;
};

// A folder in which no file can be created while it lives: through its access rights, or, for
// the super-user whom they do not bind, by failing every file creation of a transaction there.
class TUnwritableFolder {
public:
    explicit TUnwritableFolder(std::string dir) : fDir(std::move(dir)) {
        if (!AsSuperUser()) {
            chmod(fDir.c_str(), 0555);
            return;
        }
        SetCommitStepHook([dir = fDir](TCommitStep step, const std::string& path) {
            return step == TCommitStep::CreateFile && ExtractDir(path) == dir ? TStepOutcome::Fail : TStepOutcome::Run;
        });
    }
    ~TUnwritableFolder() {
        if (AsSuperUser())
            SetCommitStepHook(nullptr);
        else
            chmod(fDir.c_str(), 0755);
    }
    TUnwritableFolder(const TUnwritableFolder&) = delete;
    TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;

private:
    static bool AsSuperUser() { return geteuid() == 0; }
    std::string fDir;
};

}  // namespace tavok::testing
