// The archive export settles everything that can refuse the document (its layout, the images
// its tables describe, its fonts) before it creates any file: a refusal leaves the folder as it
// was, with no truncated file behind.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "support/folder_contents.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::FolderContents;

// Documents the archive cannot hold, each with the message that refuses it.
struct TRefusedDocument {
    std::function<void(TGrabbedGraphics&)> make;
    std::string message;
};

std::vector<TRefusedDocument> RefusedDocuments() {
    return {
        {[](TGrabbedGraphics& doc) { doc.Pics.assign(65536, nullptr); },
         "Too many chunks or tiles for the archive layout: PicCount = 65536 (at most 65535)"},
        {[](TGrabbedGraphics& doc) { doc.Tile16 = CreateBitmap(16, 16 * 65536, nullptr, 0); },
         "Too many chunks or tiles for the archive layout: Tile16Count = 65536 (at most 65535)"},
        {[](TGrabbedGraphics& doc) { doc.Pics = {CreateBitmap(8, 2, nullptr, 0), CreateBitmap(12, 2, nullptr, 0)}; },
         "Picture 1 is 12 pixels wide; the width must be a multiple of 8"},
        {[](TGrabbedGraphics& doc) {
             auto font = std::make_shared<TFont>();
             font->glyphs[65] = CreateBitmap(300, 8, nullptr, 15);
             doc.Fonts = {font};
         },
         "Font 0: glyph 65 is 300 pixels wide, more than the 255 a font chunk can hold"},
    };
}

// A folder that already holds the game files of a small document.
class RefusedLayout : public ::testing::Test {
protected:
    void SetUp() override {
        TGrabbedGraphics old;
        old.hufftree = CreateDummyHuffTree();
        old.Pics = {CreateBitmap(16, 4, nullptr, 3)};
        old.Export(dir.Path(), "OLD", false, false);
        before = FolderContents(dir.Path());
        ASSERT_EQ(before.size(), 4u);
    }

    testing::TempDir dir;
    std::map<std::string, std::string> before;
};

TEST_F(RefusedLayout, ChunkWriterOpensNoFileForADocumentItRefuses) {
    for (const TRefusedDocument& refused : RefusedDocuments()) {
        TGrabbedGraphics doc;
        refused.make(doc);
        THuffmanStream huff;
        huff.hufftree = CreateDummyHuffTree();
        auto info = std::make_shared<TGraphicsInfo>();
        for (const std::string name : {"EGAGRAPH.OLD", "EGAGRAPH.NEW"}) {
            EXPECT_EQ(testing::ThrownMessage([&] { doc.WriteChunks(TUrl(dir.File(name)), huff, info); }),
                      refused.message);
            EXPECT_EQ(FolderContents(dir.Path()), before) << refused.message;
            EXPECT_EQ(info->NumChunks, 0) << refused.message;
        }
    }
}

TEST_F(RefusedLayout, ExportOfADocumentItRefusesLeavesTheFolderAsItWas) {
    for (const TRefusedDocument& refused : RefusedDocuments()) {
        TGrabbedGraphics doc;
        refused.make(doc);
        for (bool writeDef : {false, true}) {
            EXPECT_EQ(testing::ThrownMessage([&] { doc.Export(dir.Path(), "OLD", writeDef, false); }), refused.message);
            EXPECT_EQ(FolderContents(dir.Path()), before) << refused.message;
        }
    }
}

}  // namespace
}  // namespace tavok
