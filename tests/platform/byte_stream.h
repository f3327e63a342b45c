#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/stream.h"

namespace tavok::testing {

// A growable in-memory stream for the platform tests; each Read and Write moves at most
// fStep bytes, so the callers' handling of short counts shows.
class TByteStream : public TStream {
public:
    explicit TByteStream(std::vector<uint8_t> bytes = {}, int64_t step = 1 << 30)
        : fBytes(std::move(bytes)), fStep(step) {}

    int64_t Pos() override { return fPos; }
    int64_t Size() override { return int64_t(fBytes.size()); }
    int64_t Seek(int64_t pos) override {
        fPos = std::clamp<int64_t>(pos, 0, Size());
        return fPos;
    }
    int64_t Read(void* buffer, int64_t count) override {
        int64_t n = std::clamp<int64_t>(std::min(count, fStep), 0, Size() - fPos);
        if (n > 0) std::memcpy(buffer, fBytes.data() + fPos, size_t(n));
        fPos += n;
        reads.push_back(count);
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override {
        int64_t n = std::clamp<int64_t>(std::min(count, fStep), 0, fLimit - fPos);
        if (n <= 0) return 0;
        if (size_t(fPos + n) > fBytes.size()) fBytes.resize(size_t(fPos + n));
        std::memcpy(fBytes.data() + fPos, buffer, size_t(n));
        fPos += n;
        return n;
    }

    std::vector<uint8_t> fBytes;
    int64_t fStep;
    int64_t fLimit = 1 << 30;  // writes stop here
    int64_t fPos = 0;
    std::vector<int64_t> reads;
};

}  // namespace tavok::testing
