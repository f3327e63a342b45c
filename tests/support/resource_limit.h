#pragma once
#include <sys/resource.h>

#include <csignal>
#include <optional>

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

// Writes beyond bytes fail as on a full disk (SIGXFSZ ignored) while the limit lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) : fOldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        fLimit.emplace(RLIMIT_FSIZE, bytes);
    }
    ~TFileSizeLimit() {
        fLimit.reset();
        std::signal(SIGXFSZ, fOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    void (*fOldHandler)(int);
    std::optional<TResourceLimit> fLimit;
};

}  // namespace tavok::testing
