// Chunk access, chunk checks and the sanity check of the archive reader.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "archive/chunk_tables.h"
#include "archive/egahead.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "core/memory_stream.h"
#include "platform/message.h"
#include "platform/notices.h"
#include "support/archive_builder.h"
#include "support/log_capture.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::kIDSignature;
using testing::kZeroByte;
using testing::TArchiveBuilder;
using testing::TLogCapture;

TBytes Content(size_t n, uint8_t seed = 1) { return testing::SkewedBytes(n, seed); }

// Offsets are changed after the reader is built, so the negative value -7 stands in a table that
// is otherwise normal. It shows that any value below 0 counts as sparse, not -1 alone, and that
// numbers outside the table answer 1 instead of being used as an index.
TEST(ReaderChunks, IsSparseForEveryNegativeOffsetAndOutOfRange) {
    TArchiveBuilder builder;
    builder.AddNormal(Content(10));
    builder.AddSparse();
    builder.AddNormal(Content(10));
    auto reader = builder.MakeReader();
    reader->head->Offsets[2] = -7;
    EXPECT_EQ(reader->IsSparse(0), 0);
    EXPECT_EQ(reader->IsSparse(1), 1);
    EXPECT_EQ(reader->IsSparse(2), 1);
    EXPECT_EQ(reader->IsSparse(-1), 1);
    EXPECT_EQ(reader->IsSparse(4), 1);
}

TEST(ReaderChunks, NormalAndTileChunksDecodeBackToTheirContent) {
    TArchiveBuilder builder(testing::SkewedDictionary());
    // 128 bytes is one tile of 16 x 16 pixels at 4 bits each, the size a TILE_16 chunk has to
    // decode to without a stored length.
    const TBytes normal = Content(700, 3), tile = Content(128, 4);
    int n = builder.AddNormal(normal);
    int t = builder.AddTile(tile);
    auto info = std::make_shared<TGraphicsInfo>();
    auto reader = builder.MakeReader(info);

    TDynamicMemoryStream out;
    reader->ReadNormalChunk(out, n);
    EXPECT_EQ(out.ToBytes(), normal);
    // The stream is used again, so without this the tile would be compared together with the 700
    // bytes before it.
    out.Clear();
    reader->ReadTileChunk(out, t, TILE_16);
    EXPECT_EQ(out.ToBytes(), tile);
    // A tile chunk has no length in front, so its raw bytes are exactly the codes. A chunk number
    // that does not exist gives an empty result, not an exception.
    EXPECT_EQ(reader->GetRawCompressedChunk(t), builder.Encode(tile));
    EXPECT_TRUE(reader->GetRawCompressedChunk(7).empty());
}

TEST(ReaderChunks, TileChunkPastTheFileGivesNothingEvenWhenItsLow24BitsFit) {
    auto identity = CreateDummyHuffTree();
    identity->GenerateCodewords();  // copies bytes, which would fail on a chunk that is not there
    TArchiveBuilder builder(identity);
    builder.AddTile(Content(128));
    auto reader = builder.MakeReader(std::make_shared<TGraphicsInfo>());
    // The offset is 0x01000005. Cut to 24 bits it would be 5, which lies inside the 128-byte
    // chunk, so a reader that dropped the top byte would decode bytes from there.
    reader->head->Offsets[0] = 0x01000000 + 5;
    TDynamicMemoryStream out;
    EXPECT_NO_THROW(reader->ReadTileChunk(out, 0, TILE_16));
    EXPECT_EQ(out.Size(), 0);
}

// The trailer is put behind the encoded content and counts as part of the chunk's size. The
// expected lines end with an empty one where leftover bytes were looked at and found irregular.
struct CheckCase {
    const char* name;
    TBytes trailer;
    uint8_t result;
    std::vector<std::string> lines;
};

TEST(ReaderChunks, CheckChunkJudgesTheBytesAfterTheContent) {
    // The count of leftover bytes decides what is looked for. Nine is odd, so a zero byte is taken
    // first and the other 8 are two signatures. Two zero bytes are an even count, so neither is
    // taken as the single zero byte, and 2 bytes are too few for a signature.
    const std::vector<CheckCase> cases = {
        {"exact", {}, 1, {"Checking chunk 0 ... regular chunk"}},
        {"zero byte",
         kZeroByte,
         1,
         {"Checking chunk 0 ... 1 byte left ... let me investigate this.", "   Data is followed by a 0 byte",
          "   -> regular chunk"}},
        {"zero and two signatures",
         testing::Concat(testing::Concat(kZeroByte, kIDSignature), kIDSignature),
         1,
         {"Checking chunk 0 ... 9 bytes left ... let me investigate this.", "   Data is followed by a 0 byte",
          "   Data is followed by !ID! signature", "   Data is followed by !ID! signature", "   -> regular chunk"}},
        {"other byte",
         {5},
         0,
         {"Checking chunk 0 ... 1 byte left ... let me investigate this.", "   Data is followed by a 5 byte",
          "   -> irregular chunk", ""}},
        {"two bytes", {0, 0}, 0, {"Checking chunk 0 ... 2 bytes left ... let me investigate this.", "   -> irregular chunk", ""}},
        {"no signature",
         {1, 2, 3, 4},
         0,
         {"Checking chunk 0 ... 4 bytes left ... let me investigate this.", "   -> irregular chunk", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TArchiveBuilder builder(testing::SkewedDictionary());
        builder.AddNormal(Content(300), c.trailer);
        // A second chunk follows, so the end of chunk 0 comes from the table and is not the end of
        // the file.
        builder.AddNormal(Content(20));
        auto reader = builder.MakeReader();
        TLogCapture log;
        // With -1 as the size the decoded length is read from the chunk's first 4 bytes. A size
        // from 0 up means a tile chunk, whose codes begin at once.
        EXPECT_EQ(reader->CheckChunk(0, -1, 1), c.result);
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

// In these cases the verdict falls before a single code is decoded: the chunk number, the offset
// and the bytes left in the file are enough.
TEST(ReaderChunks, CheckChunkVerdictsBeforeDecoding) {
    TArchiveBuilder builder;
    builder.AddNormal(Content(20));
    builder.AddSparse();
    builder.AddNormal({1, 2, 3, 4, 5, 6}, {9, 9, 9});
    builder.AddStored({1, 2, 3, 4});
    auto reader = builder.MakeReader();
    const int64_t size = int64_t(builder.Data()->size());
    reader->head->Offsets[0] = int32_t(size + 10);
    // Exactly 4 bytes are left here, and they are the 1, 2, 3, 4 of the last chunk. Only a length
    // of 0 would make 4 bytes a whole chunk, so the verdict is the same as for fewer.
    reader->head->Offsets[2] = int32_t(size - 4);
    struct Verdict {
        int chunk;
        const char* text;
    };
    for (const Verdict& v : {Verdict{0, "past EOF"}, Verdict{1, "empty"}, Verdict{2, "less than 4 bytes left"},
                             Verdict{-1, "chunk number out of range"}, Verdict{5, "chunk number out of range"}}) {
        // A new capture in each round keeps the verdict of one chunk out of the lines expected for
        // the next.
        TLogCapture log;
        EXPECT_EQ(reader->CheckChunk(v.chunk, -1, 1), 0);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"Checking chunk " + std::to_string(v.chunk) + " ... " + v.text});
    }
}

// An empty extern is stored as its length 0 alone: a regular chunk, also as the file's last
// 4 bytes. Four other bytes there are still too few.
TEST(ReaderChunks, ChunkOfOnlyALengthOfZeroIsRegularAnywhere) {
    TArchiveBuilder builder(testing::SkewedDictionary());
    builder.AddNormal(Content(20));
    builder.AddNormal({});
    builder.AddNormal(Content(5));
    builder.AddNormal({});
    auto reader = builder.MakeReader();
    // Chunk 1 has more data behind it and chunk 3 ends the file, so both places of an empty chunk
    // are covered.
    for (int chunk : {1, 3}) {
        TLogCapture log;
        EXPECT_EQ(reader->CheckChunk(chunk, -1, 1), 1) << chunk;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"Checking chunk " + std::to_string(chunk) + " ... regular chunk"});
        EXPECT_EQ(reader->CheckChunk(chunk, 0, 0), 0) << "as a tile it leaves 4 bytes that are no signature";
    }
    TArchiveBuilder other;
    other.AddNormal(Content(20));
    // Three zero bytes are not enough: the length is stored low byte first, so these four read as
    // 0x01000000 and not as 0.
    other.AddStored({0, 0, 0, 1});
    EXPECT_EQ(other.MakeReader()->CheckChunk(1, -1, 0), 0);
}

TEST(ReaderChunks, CheckChunkWithTooLargeLengthIsIllegal) {
    TArchiveBuilder builder(testing::SkewedDictionary());
    TBytes stored;
    // The chunk claims 5000 decoded bytes but holds the codes of 100, so decoding runs out of
    // stored bytes before the count is reached.
    testing::PutInt32(stored, 5000);
    builder.AddStored(testing::Concat(stored, builder.Encode(Content(100))));
    auto reader = builder.MakeReader();
    TLogCapture log;
    EXPECT_EQ(reader->CheckChunk(0, -1, 1), 0);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Checking chunk 0 ... irregular chunk (illegal expanded size)"});
    // With a size given, the stored length is not skipped: its 4 bytes are decoded as if they were
    // codes.
    EXPECT_EQ(reader->CheckChunk(0, 100 + 4, 0), 0);
}

TEST(ReaderChunks, CheckChunkNeverLooksPastTheFile) {
    // The table claims 5 bytes more than the file holds after the content.
    TArchiveBuilder builder;
    builder.AddNormal(Content(40));
    auto reader = builder.MakeReader();
    // After the content 5 bytes seem to be left. The count is odd, so the first of them should be
    // checked for zero, but it would lie right at the end of the file. The log therefore names no
    // byte and goes straight to the verdict.
    reader->head->Sizes[0] += 5;
    TLogCapture log;
    EXPECT_EQ(reader->CheckChunk(0, -1, 1), 0);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Checking chunk 0 ... 5 bytes left ... let me investigate this.",
                                                     "   -> irregular chunk", ""}));
}

TEST(ReaderChunks, CheckChunkAsTileOfAGivenSize) {
    TArchiveBuilder builder(testing::SkewedDictionary());
    builder.AddTile(Content(128), kZeroByte);
    builder.AddNormal(Content(128));
    auto reader = builder.MakeReader();
    // At 128 bytes the codes are used up and only the zero byte is left, which is allowed.
    EXPECT_EQ(reader->CheckChunk(0, 128, 0), 1);
    // 160 bytes would be a 16 x 16 tile with 5 bits per pixel. The stored bytes run out before
    // that many are decoded.
    EXPECT_EQ(reader->CheckChunk(0, 160, 0), 0);
    // Read as a normal chunk, the first 4 code bytes are taken for the length. The second chunk
    // does start with a length and passes.
    EXPECT_EQ(reader->CheckChunk(0, -1, 0), 0);
    EXPECT_EQ(reader->CheckChunk(1, -1, 0), 1);
}

// The rule of a chunk check spelt out: walk the stored bytes bit by bit, then look at what is
// left (a zero byte, then "!ID!" signatures up to the chunk's end; bytes not in the file fail).
int PlainCheckChunk(const TBytes& file, const TEGAHEAD& head, const THuffTree& dict, int chunk, int64_t expected) {
    if (chunk < 0 || size_t(chunk) >= head.Offsets.size()) return 0;
    const int64_t size = int64_t(file.size()), offset = head.Offsets[size_t(chunk)];
    // Negative offsets are sparse chunks. At least 4 bytes must follow the offset even for a tile,
    // which has no length to read.
    if (offset < 0 || offset + 4 > size) return 0;
    // Reads 4 bytes, low byte first, without a bounds check of its own. Callers make sure that p +
    // 4 is not past the file.
    auto wordAt = [&](int64_t p) {
        return uint32_t(file[size_t(p)]) | uint32_t(file[size_t(p) + 1]) << 8 | uint32_t(file[size_t(p) + 2]) << 16 |
               uint32_t(file[size_t(p) + 3]) << 24;
    };
    // The file's last 4 bytes are a chunk only as an empty one: its length 0 alone.
    if (offset + 4 == size) return expected == -1 && head.Sizes[size_t(chunk)] == 4 && wordAt(offset) == 0 ? 1 : 0;
    int64_t pos = offset, left = head.Sizes[size_t(chunk)];
    if (expected == -1) {
        // The cast makes a length with its top bit set negative. The decoding loop is then skipped
        // and the test for expected != 0 rejects the chunk.
        expected = int32_t(wordAt(pos));
        pos += 4;
        left -= 4;
    }
    // Two limits apply, since the table may claim more bytes than the file has: left ends the walk
    // at the chunk's end, pos at the file's end. The node is kept from byte to byte because a code
    // may cross the border. A byte that is used only in part still lowers left, so its spare bits
    // never count as leftover.
    for (int node = HUFF_ROOT; expected > 0 && left > 0 && pos < size; --left) {
        const uint8_t byte = file[size_t(pos++)];
        // Bits are taken from the lowest up, and the walk stops inside a byte once the last
        // expected byte is out.
        for (int mask = 1; mask < 256 && expected > 0; mask <<= 1) {
            const uint16_t child = (byte & mask) ? dict.Nodes[size_t(node)]->Bit1 : dict.Nodes[size_t(node)]->Bit0;
            // This has to come before the child is used as an index: 511, for instance, would lead
            // to node 255, which the tree does not have.
            if (child > HUFF_ROOT_VALUE) return 0;
            // A child below 256 is a decoded byte, and the next code starts at the root again.
            // From 256 up it names a node, so 300 leads to node 44.
            if (child < 256) {
                --expected;
                node = HUFF_ROOT;
            } else {
                node = child - 256;
            }
        }
    }
    // Above 0 the data ended too early; below 0 the stored length was negative.
    if (expected != 0) return 0;
    const int64_t end = offset + head.Sizes[size_t(chunk)];
    // The leftover bytes are the last ones of the chunk, so the first of them is at end - left.
    // With 9 left, a zero there leaves 8 for signatures. Any other value keeps the count odd, and
    // both tests below then fail.
    if (left % 2 != 0) {
        if (end - left >= size) return 0;
        if (file[size_t(end - left)] == 0) --left;
    }
    // Each signature found takes 4 off, so 8 bytes need two rounds. The first mismatch, or a
    // signature that would reach past the file, ends the loop with left above 0 and makes the
    // chunk irregular.
    if (left >= 4 && left % 4 == 0)
        for (int64_t p = end - left; left > 0 && p + 4 <= size && wordAt(p) == 0x21444921u; p += 4) left -= 4;
    return left == 0 ? 1 : 0;
}

TEST(ReaderChunks, CheckChunkEqualsThePlainRuleOnRandomArchives) {
    // The fixed seed gives the same archives on each run, so a failing round can be repeated.
    std::mt19937 random(11);
    const std::vector<TBytes> trailers = {{},  kZeroByte, {7}, {0, 0}, kIDSignature,
                                          testing::Concat(kZeroByte, kIDSignature), {0, 1, 2, 3, 4}};
    int compared = 0, regular = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<int64_t> counts(256);
        // Two rounds out of three draw counts from 0 to 4, which gives many ties and zeros; the
        // others spread them from 0 to 999, so trees of different shapes are tried.
        for (int64_t& count : counts) count = random() % (round % 3 ? 5 : 1000);
        THuffTreePtr dict = BuildHuffTree(counts);
        TArchiveBuilder builder(dict);
        for (int c = 0, chunks = 1 + int(random() % 5); c < chunks; ++c) {
            const TBytes content = Content(random() % 40, uint8_t(random()));
            const TBytes& trailer = trailers[random() % trailers.size()];
            if (random() % 6 == 0) builder.AddSparse();
            else if (random() % 2) builder.AddTile(content, trailer);
            else builder.AddNormal(content, trailer);
        }
        auto reader = builder.MakeReader();
        std::vector<int32_t>& sizes = reader->head->Sizes;
        if (round % 4 == 0 && sizes.size() >= 2) sizes[sizes.size() - 2] += int32_t(random() % 9);  // past the file
        // The chunks are already encoded, so the damage shows up in decoding alone. The walk must
        // answer 0 when it meets this child and must not follow it. It may also never meet it.
        if (round % 5 == 0) dict->Nodes[random() % HUFF_NODE_COUNT]->Bit1 = 511;  // names no node
        // The range goes one past each end, so invalid numbers are compared too. Contents have 0
        // to 39 bytes, which makes 40 one more than the longest.
        for (int chunk = -1; chunk <= builder.ChunkCount(); ++chunk)
            for (int expected : {-1, 0, 1, 3, 8, 20, 39, 40}) {
                const int plain = PlainCheckChunk(*builder.Data(), *reader->head, *dict, chunk, expected);
                ASSERT_EQ(reader->CheckChunk(chunk, expected, 0), plain)
                    << "round " << round << " chunk " << chunk << " expected " << expected;
                ++compared;
                regular += plain;
            }
    }
    EXPECT_GT(regular, compared / 50);  // the cases are not all irregular
}

// ---- Sanity check

std::shared_ptr<TEGAGraphReader> ReaderWithOffsets(std::vector<int32_t> offsets, size_t fileSize) {
    auto reader = std::make_shared<TEGAGraphReader>();
    reader->head = std::make_shared<TEGAHEAD>();
    reader->head->Offsets = std::move(offsets);
    reader->head->ComputeSizes();
    reader->in = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(fileSize, 0));
    return reader;
}

TEST(ReaderSanity, GoodTableIsLoggedOkWithoutQuestion) {
    auto notices = std::make_shared<TScriptedNotices>();
    TNoticeScope scope(notices);
    // The -1 is a sparse chunk and does not break the rising order, and the last offset may equal
    // the file size of 100.
    auto reader = ReaderWithOffsets({0, 40, -1, 100}, 100);
    TLogCapture log;
    reader->SanityCheck();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"EGAHEAD sanity check ok."});
    EXPECT_TRUE(notices->calls.empty());
}

TEST(ReaderSanity, ProblemsAreCountedAndTheUserDecides) {
    const std::string question =
        "The EGAHEAD offsets are problematic!\nTrying to continue will probably cause the program to crash.\n\n"
        "Do you want to continue anyway?";
    for (bool answer : {true, false}) {
        auto notices = std::make_shared<TScriptedNotices>();
        notices->confirmAnswers.push_back(answer);
        TNoticeScope scope(notices);
        // 40 after 50 is the one offset out of sequence, and the chunk from 50 to 40 is the one
        // bad size. No offset is beyond 100, so that count stays 0.
        auto reader = ReaderWithOffsets({0, 50, 40}, 100);
        TLogCapture log;
        if (answer) {
            EXPECT_NO_THROW(reader->SanityCheck());
        } else {
            EXPECT_EQ(testing::ThrownMessage([&] { reader->SanityCheck(); }), "User aborted graphics import.");
        }
        // The counts are logged whatever the answer is. The answer decides only whether the call
        // returns or throws.
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"EGAHEAD sanity check failed!",
                                                         "  1 offset(s) out of sequence",
                                                         "  0 offset(s) out of range", "  1 bad chunk size(s)"}));
        ASSERT_EQ(notices->calls.size(), 1u);
        EXPECT_EQ(notices->calls[0].kind, "confirm");
        EXPECT_EQ(notices->calls[0].text, question);
        EXPECT_TRUE(notices->calls[0].serious);
    }
}

TEST(ReaderSanity, WithoutADisplayTheAnswerIsNoAndTheRefusalSaysSo) {
    TNoticeScope scope(std::make_shared<TConsoleNotices>());
    // Offsets 150 and 200 lie beyond the 100 bytes of the file, so the check has to ask. The
    // console answers by itself and prints that to stderr, and the exception's text differs from
    // the one for a user who refused.
    auto reader = ReaderWithOffsets({0, 150, 200}, 100);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(testing::ThrownMessage([&] { reader->SanityCheck(); }),
              "Graphics import not continued: the command line answers No");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("(answered: Cancel)"), std::string::npos);
}

// ---- Table entries

TEST(ReaderEntries, EntrySizesFollowTheGraphicsType) {
    // The second argument of ReadPictureInfo picks the factor: 0 counts 4 per unit of width x
    // height, so 3 x 7 gives 84, and 1 counts 5.
    TBytes table = testing::PictureTable({{3, 7}, {65535, 65535}});
    TEGAGraphReader reader;
    auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(table));
    auto unmasked = reader.ReadPictureInfo(*stream, 0);
    EXPECT_EQ(unmasked->size, 3 * 7 * 4);
    EXPECT_EQ(stream->Pos(), 4);  // left at the next entry
    auto huge = reader.ReadPictureInfo(*stream, 1);
    EXPECT_EQ(huge->size, INT_MAX);  // 65535 x 65535 x 5 does not fit: it never matches a chunk
    // PictureSize returns the full 64-bit product, 21474181125; the limit to INT_MAX applies to
    // the entry's size field. The cast keeps the multiplication in the test from overflowing int.
    EXPECT_EQ(reader.PictureSize(65535, 65535, true), int64_t(65535) * 65535 * 5);

    // Width and height come first, then seven more values with Shifts as the last. Sprites count 5
    // per unit, so 2 x 9 gives 90.
    TBytes sprites = testing::SpriteTable({{2, 9, 1, 2, 3, 4, 5, 6, 7}});
    auto spriteStream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(sprites));
    auto sprite = reader.ReadSpriteInfo(*spriteStream);
    EXPECT_EQ(sprite->size, 2 * 9 * 5);
    EXPECT_EQ(sprite->Shifts, 7);
    EXPECT_EQ(sprite->ClipBottom, 6);
    EXPECT_FALSE(reader.ReadSpriteInfo(std::string("/nonexistent/table")));
}

TEST(ReaderFiles, GetFileAsksTheHookFirst) {
    auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(TBytes{1, 2}));
    // The hook answers for one name. A null result from it is not final: the reader then tries the
    // name as a file, which fails here as well.
    FileOpenHook = [&](const std::string& name) { return name == "hooked" ? TStreamPtr(stream) : nullptr; };
    TEGAGraphReader reader;
    EXPECT_EQ(reader.GetFile("hooked"), stream);
    EXPECT_FALSE(reader.GetFile("/nonexistent/other"));
    // The hook is global and its lambda refers to a local variable, so it must be removed before
    // the test ends or later tests would call it with a dangling reference.
    FileOpenHook = nullptr;
    EXPECT_FALSE(reader.GetFile("hooked"));
    reader.SetPalette({1, 2, 3});
    EXPECT_EQ(reader.palette, (TPalette{1, 2, 3}));
}

// ---- Text and font tests

TEST(ReaderText, IsTextStreamAcceptsTextControlsAndStopsAfterTheFirstOther) {
    struct Case {
        TBytes bytes;
        uint8_t result;
    };
    // An empty stream counts as text, and so do tab, line ends, 0x1A and bytes from 128 up. The
    // bytes 0x00 and 0x07 do not.
    for (const Case& c : {Case{{}, 1}, Case{{0x41, 0x42, 0x0D, 0x0A, 0x1A}, 1}, Case{{0x41, 0x00}, 0},
                          Case{{9, 200, 255, 32}, 1}, Case{{0x41, 0x07, 0x41}, 0}}) {
        auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(c.bytes));
        EXPECT_EQ(IsTextStream(*stream), c.result);
    }
    auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(TBytes{0x41, 0x42, 0x01, 0x43, 0x44}));
    IsTextStream(*stream);
    // The third byte, 0x01, is read and rejected, so the position is 3 and the last two bytes stay
    // unread.
    EXPECT_EQ(stream->Pos(), 3);
    EXPECT_EQ(IsTextStream(std::string("/nonexistent/file")), 0);
}

TEST(ReaderFonts, IsFontChunkLooksAtTheFirstGlyphOffset) {
    // 770 is 2 bytes, then 256 glyph offsets of 2 bytes, then 256 single bytes. The offset of
    // glyph 65 is at 2 + 2 * 65 = 132, low byte first. The first offset that is not 0 must be 770,
    // so 772 fails, and so do a chunk one byte too short and one whose offsets are all 0.
    TBytes font770(770, 0), font772(772, 0), shortFont(769, 0);
    font770[2 + 2 * 65] = 770 & 0xFF;
    font770[3 + 2 * 65] = 770 >> 8;
    font772[2 + 2 * 30] = 772 & 0xFF;
    font772[3 + 2 * 30] = 772 >> 8;
    shortFont[2] = 770 & 0xFF;
    shortFont[3] = 770 >> 8;
    TArchiveBuilder builder(testing::SkewedDictionary());
    builder.AddNormal(font770);
    builder.AddNormal(font772);
    builder.AddNormal(shortFont);
    builder.AddNormal(TBytes(1000, 0));
    builder.AddNormal(testing::FontChunk("AB", 8));
    auto reader = builder.MakeReader();
    EXPECT_EQ(reader->IsFontChunk(0), 1);
    EXPECT_EQ(reader->IsFontChunk(1), 0);
    EXPECT_EQ(reader->IsFontChunk(2), 0);
    EXPECT_EQ(reader->IsFontChunk(3), 0);
    EXPECT_EQ(reader->IsFontChunk(4), 1);
    EXPECT_EQ(reader->IsFontChunk(9), 0);
}

TEST(ReaderFonts, FontBitmapIsTheGlyphSheet) {
    TArchiveBuilder builder(testing::SkewedDictionary());
    builder.AddNormal(testing::FontChunk("AB", 8));
    auto reader = builder.MakeReader();
    // Without a call to Init the font range has to be set by hand. GetFontBitmap counts from
    // FontStart, so index 1 is already outside a range of one font.
    reader->FontStart = 0;
    reader->FontCount = 1;
    TBitmapPtr sheet = reader->GetFontBitmap(0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->fWidth, 128);
    EXPECT_EQ(sheet->fHeight, 128);
    // Glyph 65 sits in row 4, column 1; its rows are 0xF0: four set pixels, four background.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(sheet->At(8 + x, 32 + 3), x < 4 ? 15 : 0) << x;
    EXPECT_FALSE(reader->GetFontBitmap(1));
    EXPECT_FALSE(reader->GetFontBitmap(-1));
}

}  // namespace
}  // namespace tavok
