#pragma once
#include <sys/resource.h>

#include <csignal>

namespace tavok::testing {

// Lowers the soft limit of one resource of this process while it lives.
class TResourceLimit {
public:
    TResourceLimit(int resource, rlim_t value) : fResource(resource) {
        getrlimit(fResource, &fOld);
        rlimit limit = fOld;
        limit.rlim_cur = value;
        setrlimit(fResource, &limit);
    }
    ~TResourceLimit() { setrlimit(fResource, &fOld); }
    TResourceLimit(const TResourceLimit&) = delete;
    TResourceLimit& operator=(const TResourceLimit&) = delete;

private:
    int fResource;
    rlimit fOld{};
};

// Ignores SIGXFSZ while it lives, so that a write beyond the file size limit fails instead.
class TIgnoredFileSizeSignal {
public:
    TIgnoredFileSizeSignal() : fOldHandler(std::signal(SIGXFSZ, SIG_IGN)) {}
    ~TIgnoredFileSizeSignal() { std::signal(SIGXFSZ, fOldHandler); }
    TIgnoredFileSizeSignal(const TIgnoredFileSizeSignal&) = delete;
    TIgnoredFileSizeSignal& operator=(const TIgnoredFileSizeSignal&) = delete;

private:
    void (*fOldHandler)(int);
};

// Writes beyond bytes fail as on a full disk while the limit lives. The members go in reverse
// order: the limit is lifted before the signal is restored.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) : fLimit(RLIMIT_FSIZE, bytes) {}

private:
    TIgnoredFileSizeSignal fIgnored;
    TResourceLimit fLimit;
};

}  // namespace tavok::testing
