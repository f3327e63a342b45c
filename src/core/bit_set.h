#pragma once
#include <cstdint>
#include <vector>

namespace tavok {

// A set of non-negative integers held in a bit array; indices it cannot hold are ignored.
class TSet {
public:
    std::vector<uint32_t> data;
    int fSize = 0;  // the n of the last Init

    void Init(int n);
    void Add(int i);
    void Remove(int i);
    bool Contains(int i) const;
    // Number of indices the set can hold (a multiple of 32).
    int64_t Capacity() const { return int64_t(data.size()) * 32; }
    // The n the set was made for: the indices it describes, below its capacity.
    int Size() const { return fSize; }
};

}  // namespace tavok
