#pragma once
// Helpers shared by the Huffman, header record and font chunk tests.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/log.h"
#include "core/memory_stream.h"
#include "platform/file_stream.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tavok::testing {

using Bytes = std::vector<uint8_t>;

inline std::shared_ptr<TMemoryStream> ReadOnly(const Bytes& bytes) {
    return CreateReadOnlyMemoryStream(std::make_shared<TBytes>(bytes));
}

inline Bytes ReadFile(const std::string& path) {
    auto stream = TFileStream::OpenRead(path);
    Bytes bytes(stream ? size_t(stream->Size()) : 0);
    if (stream) stream->ReadBytes(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    auto stream = TFileStream::OpenWrite(path);
    stream->WriteBytes(bytes.data(), int64_t(bytes.size()));
    stream->Close();
}

// Codes bytes through a coding stream and flushes it, as the archive writer does for a chunk.
inline Bytes Encode(const THuffTreePtr& tree, const Bytes& data, int padd = 0) {
    auto out = std::make_shared<TDynamicMemoryStream>();
    THuffmanStream huff;
    huff.padd = padd;
    huff.InitWrite(out, tree);
    huff.WriteBytes(data.data(), int64_t(data.size()));
    huff.FlushWrite();
    return out->ToBytes();
}

inline Bytes Decode(const THuffTree& tree, const Bytes& coded, int64_t expanded) {
    Bytes out(size_t(std::max<int64_t>(expanded, 0)));
    THuffSpanResult result = HuffDecodeSpan(tree, coded.data(), int64_t(coded.size()), out.data(), expanded);
    out.resize(size_t(result.produced));
    return out;
}

inline Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes bytes(n);
    for (auto& b : bytes) b = uint8_t(rng());
    return bytes;
}

// Bytes with a skewed distribution: value k appears with weight about 1 / (k + 1)^s.
inline Bytes SkewedBytes(std::mt19937& rng, size_t n, double s = 1.3) {
    std::vector<double> weights(256);
    for (int k = 0; k < 256; ++k) weights[k] = 1.0 / std::pow(k + 1.0, s);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::vector<uint8_t> perm(256);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    Bytes bytes(n);
    for (auto& b : bytes) b = perm[pick(rng)];
    return bytes;
}

inline std::vector<int64_t> Counts(const Bytes& data) {
    std::vector<int64_t> counts(256);
    for (uint8_t b : data) ++counts[b];
    return counts;
}

// A valid dictionary whose node numbers are shuffled (the root stays 254), so that parents do
// not always come after their children.
inline THuffTreePtr ShuffledTree(const THuffTree& tree, std::mt19937& rng) {
    std::vector<int> perm(HUFF_NODE_COUNT - 1);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    perm.push_back(HUFF_ROOT);
    auto renumber = [&](uint16_t child) { return child < 256 ? child : uint16_t(256 + perm[child - 256]); };
    auto shuffled = std::make_shared<THuffTree>();
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        auto node = std::make_shared<THuffNode>();
        node->Bit0 = renumber(tree.Nodes[i]->Bit0);
        node->Bit1 = renumber(tree.Nodes[i]->Bit1);
        shuffled->Nodes[perm[i]] = node;
    }
    return shuffled;
}

// The deepest dictionary: a chain in which byte k has a code word of k + 1 bits (255 for the
// last two).
inline THuffTreePtr ChainTree() {
    auto tree = std::make_shared<THuffTree>();
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        auto node = std::make_shared<THuffNode>();
        // node 254 - d sits at depth d: its Bit0 is byte d, its Bit1 the next node down
        int depth = HUFF_ROOT - i;
        node->Bit0 = uint16_t(depth);
        node->Bit1 = depth == HUFF_ROOT ? uint16_t(255) : uint16_t(256 + i - 1);
        tree->Nodes[i] = node;
    }
    return tree;
}

inline std::shared_ptr<THuffTree> CloneTree(const THuffTree& tree) {
    auto copy = std::make_shared<THuffTree>();
    for (int i = 0; i < HUFF_NODE_COUNT; ++i)
        if (tree.Nodes[i]) copy->Nodes[i] = std::make_shared<THuffNode>(*tree.Nodes[i]);
    return copy;
}

// The log goes to "log.txt" in the working folder: tests that read it run in a folder of their own.
class LogInTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        fOld = std::filesystem::current_path();
        std::filesystem::current_path(fDir.Path());
        CloseLog();
    }
    void TearDown() override {
        CloseLog();
        std::filesystem::current_path(fOld);
    }
    std::string LogText() {
        CloseLog();
        Bytes bytes = ReadFile(fDir.File("log.txt"));
        return std::string(bytes.begin(), bytes.end());
    }
    TempDir fDir;
    std::filesystem::path fOld;
};

}  // namespace tavok::testing
