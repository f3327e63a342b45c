// The Drovak definition file: reading it into a layout record, importing a bitmap folder with
// it, and writing one for the document.
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <vector>

#include "archive/lzexe.h"
#include "core/log.h"
#include "core/memory_stream.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/archive_export.h"
#include "project/drovak_graphics_info.h"
#include "project/file_transaction.h"
#include "project/grabbed_graphics.h"
#include "project/parser.h"

namespace tavok {

namespace {

// Turns the text of a definition file into a layout record, checks such records, imports a bitmap
// folder with one and writes one back as text. Reading is driven by a table: each statement's
// keyword selects a row, the row's state must equal the reader's current state, and the row's
// function then takes its arguments from the same parser. The state moves from start to header at
// GALAXY and from header to chunks at CHUNKS, and a last step fills in what depends on the whole
// file. The folder import checks the record before it touches the document. The writer runs names
// through the same parser calls that read them, and puts its lines in the order the states demand.
enum TReaderState { STATE_START, STATE_HEADER, STATE_CHUNKS };

const char kTooManyExterns[] = "too many EXTERN chunks!";

// Counts, starts and chunk numbers are 16-bit fields of the layout, which holds at most 65535
// chunks (numbered 0 to 65534).
constexpr int64_t kMax16 = 0xFFFF;
// The largest MZ header: 0xFFFF paragraphs of 16 bytes.
constexpr int64_t kMaxExeHeaderSize = 0xFFFF * 16;

std::string NoGalaxyText(const std::string& keyword) {
    return "Error in definition file: no \"GALAXY\" statement before " + keyword;
}

class TDefinitionReader;

// One row of the statement table. The state is compared before read is called, so the function of
// a header or chunk statement can count on a record being there.
struct TStatement {
    const char* keyword;
    TReaderState state;        // the only state the statement may stand in
    const char* stateMessage;  // thrown when it stands elsewhere
    std::function<void(TDefinitionReader&)> read;
};

// Lets keywords match in any letter case. The cast to unsigned char is needed because std::toupper
// is undefined for negative values, which a plain char above 127 can have.
std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads the statements of one definition file into a record.
class TDefinitionReader {
public:
    // Keeps a reference, so the parser must outlive the reader.
    explicit TDefinitionReader(TParser& parser) : fParser(parser) {}

    TDrovakGraphicsInfoPtr Read();

    TParser& Parser() { return fParser; }
    TDrovakGraphicsInfo& Info() { return *fInfo; }
    // The keyword of the statement being read, for messages.
    const std::string& Keyword() const { return fKeyword; }
    void BeginHeader();
    void BeginChunkList();
    // A count and the first chunk of a kind; its chunks (one for all, with oneChunk) must be
    // chunks the layout can hold.
    template <typename TCount>
    void ReadCountStart(TCount TGraphicsInfo::*count, uint16_t TGraphicsInfo::*start, bool oneChunk = false);
    // The table chunk of a kind whose count was just read.
    void ReadTable(uint16_t TGraphicsInfo::*table, uint16_t TGraphicsInfo::*count);
    void ReadExtern(uint8_t kind);

private:
    void ReadStatement();
    void Finish();

    TParser& fParser;
    std::string fKeyword;
    // Leaves STATE_START only in BeginHeader, which creates fInfo first; any other state therefore
    // means that fInfo is not null.
    TReaderState fState = STATE_START;
    // Null until GALAXY has been read.
    TDrovakGraphicsInfoPtr fInfo;
    // Collected here and copied into the record by Finish, once their number has been checked
    // against CHUNKS.
    std::vector<TExternPtr> fExterns;
};

void Refuse(bool refused, const char* message) {
    if (refused) throw Message(message);
}

// The count is read first because it limits the start: the last chunk may be number 65534 at most.
// A count of 5 allows starts up to 65530 (chunks 65530 to 65534); 100 tiles with oneChunk fill a
// single chunk, so the start may be 65534. A count of 0 fills no chunk and allows 65535.
template <typename TCount>
void TDefinitionReader::ReadCountStart(TCount TGraphicsInfo::*count, uint16_t TGraphicsInfo::*start, bool oneChunk) {
    const int64_t n = fParser.ParseNumberInRange(fKeyword + " count", 0, kMax16);
    const int64_t chunks = oneChunk ? int64_t(n > 0) : n;
    const int64_t first = fParser.ParseNumberInRange(fKeyword + " start", 0, kMax16 - chunks);
    (*fInfo).*count = static_cast<TCount>(n);
    (*fInfo).*start = static_cast<uint16_t>(first);
}

// Needs the count already stored in the record. A kind with entries needs a real table chunk,
// 65534 at most; with a count of 0 the number refers to nothing and may also be 65535.
void TDefinitionReader::ReadTable(uint16_t TGraphicsInfo::*table, uint16_t TGraphicsInfo::*count) {
    const int64_t most = (*fInfo).*count > 0 ? kMax16 - 1 : kMax16;
    (*fInfo).*table = static_cast<uint16_t>(fParser.ParseNumberInRange(fKeyword + " table chunk", 0, most));
}

// Builds the function for a line of the form "count start table". The member pointers are captured
// by value, so it stays usable in the static table after this call returns.
std::function<void(TDefinitionReader&)> ReadWithTable(uint16_t TGraphicsInfo::*count, uint16_t TGraphicsInfo::*start,
                                                      uint16_t TGraphicsInfo::*table) {
    return [=](TDefinitionReader& r) {
        r.ReadCountStart(count, start);
        r.ReadTable(table, count);
    };
}

// The calls follow the order of the values on the line, where the header size comes last, unlike
// its place among the fields of the record. Reordering them would put numbers into the wrong
// fields.
void ReadExeInfo(TDefinitionReader& r) {
    TDrovakGraphicsInfo& info = r.Info();
    TParser& parser = r.Parser();
    info.exefile = parser.ParseFilename();
    info.exeImageSize = int(parser.ParseNumberInRange("EXEINFO image size", 0, MZ_MAX_FILE_SIZE));
    info.exeGrHeadOff = int(parser.ParseNumberInRange("EXEINFO EGAHEAD offset", 0, MZ_MAX_FILE_SIZE));
    info.exeGrDictOff = int(parser.ParseNumberInRange("EXEINFO EGADICT offset", 0, MZ_MAX_FILE_SIZE));
    info.exeHeaderSize = int(parser.ParseNumberInRange("EXEINFO header size", 0, kMaxExeHeaderSize));
}

void ReadGrStarts(TDefinitionReader& r) {
    std::optional<int64_t> width = r.Parser().ParseExactNumber();
    // An empty optional differs from both 3 and 4, so a missing number is refused here as well,
    // and the dereference below has a value.
    Refuse(width != 3 && width != 4, "GRSTARTS must be either 3 or 4");
    r.Info().grstarts = int(*width);
}

// A statement whose count must be 0 (so the count field stays 0): the layout has chunks of a
// kind the editor cannot hold.
std::function<void(TDefinitionReader&)> ReadUnsupported(uint16_t TGraphicsInfo::*start, const char* message) {
    return [=](TDefinitionReader& r) {
        // A missing number is an empty optional, which differs from 0 and is refused with the same
        // message.
        Refuse(r.Parser().ParseExactNumber() != 0, message);
        // The start is kept although there are no chunks, so that it can be written back.
        r.Info().*start = uint16_t(r.Parser().ParseNumberInRange(r.Keyword() + " start", 0, kMax16));
    };
}

std::function<void(TDefinitionReader&)> ReadCounts(uint16_t TGraphicsInfo::*count, uint16_t TGraphicsInfo::*start,
                                                   bool oneChunk = false) {
    return [=](TDefinitionReader& r) { r.ReadCountStart(count, start, oneChunk); };
}

std::function<void(TDefinitionReader&)> ReadExternOf(uint8_t kind) {
    return [=](TDefinitionReader& r) { r.ReadExtern(kind); };
}

// Keywords must be in upper case here, since the lookup compares them with an upper-cased token.
// GALAXY and CHUNKS each leave the state they are allowed in, so a second one is refused; a
// repeated count statement such as FONT passes, and the later line overwrites the earlier.
const std::vector<TStatement>& Statements() {
    using G = TGraphicsInfo;
    // Built at the first call and kept until the program ends, so pointers to its rows stay valid.
    static const std::vector<TStatement> table = {
        {"GALAXY", STATE_START, "bad GALAXY token", [](TDefinitionReader& r) { r.BeginHeader(); }},
        {"GRAPHICSFORMAT", STATE_HEADER, "bad GRAPHICSFORMAT token",
         [](TDefinitionReader& r) { r.Info().grtype = r.Parser().ParseIdent(false); }},
        {"EGAGRAPH", STATE_HEADER, "bad EGAGRAPH token",
         [](TDefinitionReader& r) { r.Info().grfile = r.Parser().ParseFilename(); }},
        {"GAMEEXT", STATE_HEADER, "bad GAMEEXT token",
         [](TDefinitionReader& r) { r.Info().ext = r.Parser().ParseIdent(true); }},
        {"GRSTARTS", STATE_HEADER, "bad GRSTART token", ReadGrStarts},
        {"CKPATCHVER", STATE_HEADER, "bad CKPATCHVER token",
         [](TDefinitionReader& r) { r.Info().ckpatchver = r.Parser().ParseFilename(); }},
        {"EXEINFO", STATE_HEADER, "bad EXEINFO token", ReadExeInfo},
        {"CHUNKS", STATE_HEADER, "bad CHUNKS token", [](TDefinitionReader& r) { r.BeginChunkList(); }},
        {"FONT", STATE_CHUNKS, "bad FONT token",
         [](TDefinitionReader& r) { r.ReadCountStart(&G::FontCount, &G::FontStart); }},
        {"FONTM", STATE_CHUNKS, "bad FONTM token",
         ReadUnsupported(&G::FontMStart, "FONTM chunks are not supported by Tavok!")},
        {"PICS", STATE_CHUNKS, "bad PICS token", ReadWithTable(&G::PicCount, &G::PicStart, &G::PicInfo)},
        {"PICM", STATE_CHUNKS, "bad PICM token", ReadWithTable(&G::PicMCount, &G::PicMStart, &G::PicMInfo)},
        {"SPRITES", STATE_CHUNKS, "bad SPRITES token",
         ReadWithTable(&G::SpriteCount, &G::SpriteStart, &G::SpriteInfo)},
        // An 8 x 8 set is one chunk, whatever its count of tiles.
        {"TILE8", STATE_CHUNKS, "bad TILE8 token", ReadCounts(&G::Tile8Count, &G::Tile8Start, true)},
        {"TILE8M", STATE_CHUNKS, "bad TILE8M token", ReadCounts(&G::Tile8MCount, &G::Tile8MStart, true)},
        {"TILE16", STATE_CHUNKS, "bad TILE16 token", ReadCounts(&G::Tile16Count, &G::Tile16Start)},
        {"TILE16M", STATE_CHUNKS, "bad TILE16M token", ReadCounts(&G::Tile16MCount, &G::Tile16MStart)},
        {"TILE32", STATE_CHUNKS, "bad TILE32 token",
         ReadUnsupported(&G::Tile32Start, "TILE32 chunks are not supported by Tavok!")},
        {"TILE32M", STATE_CHUNKS, "bad TILE32M token",
         ReadUnsupported(&G::Tile32MStart, "TILE32M chunks are not supported by Tavok!")},
        {"MISC", STATE_CHUNKS, "bad extern token", ReadExternOf(EXTERN_MISC)},
        {"TERMINATOR", STATE_CHUNKS, "bad extern token", ReadExternOf(EXTERN_TERMINATOR)},
        {"B800TEXT", STATE_CHUNKS, "bad extern token", ReadExternOf(EXTERN_B800TEXT)},
        {"TEXT", STATE_CHUNKS, "bad extern token", ReadExternOf(EXTERN_TEXT)},
        {"DEMO", STATE_CHUNKS, "bad extern token", ReadExternOf(EXTERN_DEMO)},
    };
    return table;
}

const TStatement* FindStatement(const std::string& keyword) {
    for (const TStatement& statement : Statements()) {
        if (keyword == statement.keyword) return &statement;
    }
    return nullptr;
}

void TDefinitionReader::BeginHeader() {
    fInfo = std::make_shared<TDrovakGraphicsInfo>();
    fState = STATE_HEADER;
}

// After this, header statements are refused and chunk statements accepted, so CHUNKS has to come
// after the former and before the latter.
void TDefinitionReader::BeginChunkList() {
    fInfo->NumChunks = int(fParser.ParseNumberInRange("CHUNKS", 0, kMax16));
    fState = STATE_CHUNKS;
}

// The first extern line sets ExternStart, and later ones may not go below it. After a first chunk
// of 100, a line giving 99 throws here, while one giving 105 is stored as it stands;
// CheckExternLines compares the exact numbers later, because the archive import also accepts
// definitions that are not exact.
void TDefinitionReader::ReadExtern(uint8_t kind) {
    int64_t chunk = fParser.ParseNumberInRange(fKeyword + " chunk", 0, kMax16);
    auto entry = std::make_shared<TExtern>();
    entry->kind = kind;
    entry->defname = fParser.ParseIdent(true);
    if (fExterns.empty()) {
        fInfo->ExternStart = static_cast<uint16_t>(chunk);
    } else if (chunk < fInfo->ExternStart) {
        throw Message("EXTERN order messed up!");
    }
    // No archive holds more externs than a 16-bit count: a longer list is refused as it grows.
    Refuse(fExterns.size() == UINT16_MAX, kTooManyExterns);
    fExterns.push_back(entry);
    // Grows in step with fExterns, so that index i in both lists means the same line.
    fInfo->ExternChunks.push_back(static_cast<int>(chunk));
    fInfo->ExternCount = static_cast<uint16_t>(fExterns.size());
}

void TDefinitionReader::ReadStatement() {
    int kind;
    std::string text = fParser.ParseToken(kind, false);
    if (kind != TParser::TOKEN_IDENT) {
        throw Message("Error in definition file: expected identifier but encountered \"" + EchoedToken(text) + "\"");
    }
    // Stored before the row's function runs, since the functions build their messages from it.
    // Error texts about the token itself use the spelling in the file.
    fKeyword = UpperCase(text);
    const TStatement* statement = FindStatement(fKeyword);
    if (!statement) throw Message("Error in definition file: unhandled identifier \"" + EchoedToken(text) + "\"");
    // Comes before the general state check so that a file without GALAXY gets a message naming the
    // real cause instead of the row's own text.
    if (fState == STATE_START && statement->state != STATE_START) throw Message(NoGalaxyText(fKeyword));
    if (fState != statement->state) throw Message(statement->stateMessage);
    statement->read(*this);
}

// Runs once, after the last statement, because it needs values that may stand anywhere in the
// file.
void TDefinitionReader::Finish() {
    if (fExterns.empty()) {
        // Without externs the start is set just past the last chunk: CHUNKS 500 gives ExternStart
        // 500 and a count of 0.
        fInfo->ExternStart = static_cast<uint16_t>(fInfo->NumChunks);
    } else {
        // Externs may end exactly at CHUNKS. With CHUNKS 500 and a start of 498, two externs fit
        // (498 and 499), while a third makes 501 and is refused.
        Refuse(int64_t(fInfo->ExternStart) + int64_t(fExterns.size()) > fInfo->NumChunks, kTooManyExterns);
        fInfo->Externs = fExterns;
    }
    // An explicit EGAGRAPH name wins. Otherwise the name is built from the prefix, "EGA" giving
    // "EGAGRAPH" plus the game extension; this waits until the end because GAMEEXT may come after
    // GRAPHICSFORMAT.
    if (fInfo->grfile.empty() && !fInfo->grtype.empty())
        fInfo->grfile = WithExtension(fInfo->grtype + "GRAPH", fInfo->ext);
}

TDrovakGraphicsInfoPtr TDefinitionReader::Read() {
    while (!fParser.Done()) ReadStatement();
    // The record is null only when the file held no statement at all, since any first statement
    // other than GALAXY throws.
    if (fInfo) Finish();
    return fInfo;
}

// A value of 0 is the field's default and means that no GRSTARTS was read, because ReadGrStarts
// stores only 3 or 4.
std::string UnsupportedGrstartsText(int grstarts) {
    return "unsupported GRSTARTS value: " + std::to_string(grstarts) +
           (grstarts == 0 ? " (the definition has no GRSTARTS statement; it must give 3 or 4)" : "");
}

// Builds the message from the number on the line and the number its position gives. With
// ExternStart 100 and CHUNKS 200, the line at index 2 giving 105 is told that the first free chunk
// is 102; giving 200 or more, it is told that the chunk lies outside CHUNKS.
std::string ExternLineText(const TDrovakGraphicsInfo& info, size_t line) {
    const std::string statement = info.Externs[line] ? info.Externs[line]->GetKindName() : "EXTERN";
    const int64_t given = info.ExternChunks[line];
    const int64_t taken = int64_t(info.ExternStart) + int64_t(line);
    const std::string where = given >= info.NumChunks ? ", outside CHUNKS " + std::to_string(info.NumChunks)
                                                      : ", but the externs take the chunks in the order of their lines";
    return "Error in definition file: " + statement + " chunk " + std::to_string(given) + where +
           "; the first free chunk is " + std::to_string(taken);
}

// Each extern line after the first must give the chunk its extern takes.
void CheckExternLines(const TDrovakGraphicsInfo& info) {
    // The two lists are separate public fields, so the shorter one sets the limit and neither is
    // read past its end.
    const size_t lines = std::min(info.ExternChunks.size(), info.Externs.size());
    for (size_t i = 1; i < lines; ++i) {
        if (info.ExternChunks[i] != int64_t(info.ExternStart) + int64_t(i)) throw Message(ExternLineText(info, i));
    }
}

// An archive written from a folder puts every chunk where the definition says: its kinds must
// follow one another without overlapping and fit in CHUNKS, and each extern line must give the
// chunk its extern takes.
void CheckChunkNumbers(const TDrovakGraphicsInfo& info) {
    // The first extern's kind names the whole extern block; a missing or null first extern falls
    // back to "EXTERN".
    const bool lines = !info.Externs.empty() && info.Externs[0];
    CheckDeclaredLayout(info, lines ? info.Externs[0]->GetKindName() : "EXTERN");
    CheckExternLines(info);
}

// What the definition reader reads as one name (GAMEEXT, extern lines) or one file name.
bool ReadsBackAs(const std::string& text, const std::function<std::string(TParser&)>& read) {
    auto bytes = std::make_shared<TBytes>(text.begin(), text.end());
    auto stream = CreateReadOnlyMemoryStream(bytes);
    auto parser = TParser::Open(*stream);
    try {
        // Parses the text as if it were a whole file. It passes only if the result is the same
        // text and nothing is left over, so a text that the parser changes, cuts short or refuses
        // gives false.
        return parser && read(*parser) == text && parser->Done();
    } catch (const Message&) {
        return false;
    }
}

// Must use the same parser call as GAMEEXT and the extern lines, or the writer could accept names
// that the reader refuses.
bool IsDefinitionName(const std::string& text) {
    return ReadsBackAs(text, [](TParser& p) { return p.ParseIdent(true); });
}

bool IsDefinitionFilename(const std::string& text) {
    return ReadsBackAs(text, [](TParser& p) { return p.ParseFilename(); });
}

std::string NotReadableText(const std::string& what, const std::string& value) {
    return "Cannot write the definition file: the " + what + " \"" + value + "\" would not read back as one name";
}

// The order of count and start has to match what ReadCountStart reads.
std::string CountStartLine(const std::string& keyword, int count, int start) {
    return "\t\t" + keyword + "\t" + std::to_string(count) + " " + std::to_string(start);
}

std::string TableLine(const std::string& keyword, int count, int start, int table) {
    return CountStartLine(keyword, count, start) + " " + std::to_string(table);
}

// A URL that carries a stream or an object is written directly; a plain path goes through a file
// transaction.
void WriteDefinitionText(const TUrl& url, const std::string& text) {
    if (url.Stream() || url.Object()) {
        TStreamPtr stream = WriteStream(url);
        if (!stream) throw Message("cannot open " + url.Path());
        stream->WriteString(text);
        stream->Close();
        return;
    }
    // A file is replaced only once it is complete, so a failed write keeps the old one.
    const std::string& path = url.Path();
    TFileTransaction transaction;
    TStream* stream;
    try {
        // Create has its own try block, so that a file that cannot be opened and a failed write
        // give different messages.
        stream = &transaction.Create(path);
    } catch (const Message&) {
        throw Message("cannot open " + path);
    }
    try {
        stream->WriteString(text);
    } catch (const TStreamWriteException&) {
        throw Message(TFileTransaction::WriteErrorText(path));
    }
    transaction.Commit();
}

}  // namespace

void CheckDefinition(const TDrovakGraphicsInfo& info) {
    if (info.grstarts != 3 && info.grstarts != 4) throw Message(UnsupportedGrstartsText(info.grstarts));
    CheckExternFileNames(info.Externs, info.ext);
}

void CheckFolderDefinition(const TDrovakGraphicsInfo& info) {
    CheckDefinition(info);
    CheckChunkNumbers(info);
}

// Returns null when the file cannot be opened and also when it holds no statement; a malformed
// statement throws instead.
std::shared_ptr<TDrovakGraphicsInfo> TGrabbedGraphics::ParseDrovakDefinition(const std::string& path) {
    TParserPtr parser = TParser::Open(path);
    if (!parser) return nullptr;
    return TDefinitionReader(*parser).Read();
}

void TGrabbedGraphics::DrovakImport(const std::string& definitionPath, const std::string& folder) {
    if (TDrovakGraphicsInfoPtr info = ParseDrovakDefinition(definitionPath)) DrovakImport(info, folder);
}

void TGrabbedGraphics::DrovakImport(const std::shared_ptr<TDrovakGraphicsInfo>& info, const std::string& folder) {
    // Stands before the first change to the document, so a refused definition leaves it as it was.
    // The record must not be null.
    CheckFolderDefinition(*info);
    std::vector<TExternPtr> oldExterns = Externs;
    // Copies pointers, so the document and the record share the same extern objects from here on.
    Externs = info->Externs;
    try {
        GrabFromFolder(folder, info->ext, info);
    } catch (...) {
        // Puts back the extern list only, then passes the exception on to the caller.
        Externs = oldExterns;
        throw;
    }
}

void TGrabbedGraphics::WriteDrovakDefinition(const TUrl& url, const std::string& ext,
                                             std::shared_ptr<TGraphicsInfo> info) {
    // The reader accepts only 3 or 4, so any other value becomes 3. The member itself changes, and
    // stays changed even if a check below throws.
    if (LastGrstartsValue != 3 && LastGrstartsValue != 4) LastGrstartsValue = 3;
    if (!info) info = GetGraphicsInfo();
    // A plain layout record is not a TDrovakGraphicsInfo; the cast then gives null and no
    // CKPATCHVER line is written.
    auto drovak = std::dynamic_pointer_cast<TDrovakGraphicsInfo>(info);
    std::string ckpatchver = drovak ? drovak->ckpatchver : "";

    // An empty extension is written as no GAMEEXT statement, which reads back as empty.
    if (!ext.empty() && !IsDefinitionName(ext)) throw Message(NotReadableText("game extension", ext));
    // All names are checked before the output is opened, so a name that cannot be read back leaves
    // an existing file alone.
    for (const TExternPtr& entry : Externs) {
        // A null extern has no name to write: refused like an empty one.
        const std::string name = entry ? entry->defname : std::string();
        if (!IsDefinitionName(name)) throw Message(NotReadableText("extern name", name));
    }
    if (!ckpatchver.empty() && !IsDefinitionFilename(ckpatchver)) {
        throw Message(NotReadableText("CKPATCHVER value", ckpatchver));
    }

    const TGraphicsInfo& g = *info;
    std::vector<std::string> lines = {
        "# Drovak definition file",
        "# generated by " + ApplicationTitle() + " (Date: " + CurrentDate() + " - Time: " + CurrentTime() + ")",
        "GALAXY",
    };
    if (!ext.empty()) lines.push_back("\tGAMEEXT " + ext);
    lines.push_back("\tGRSTARTS " + std::to_string(LastGrstartsValue));
    if (!ckpatchver.empty()) lines.push_back("\tCKPATCHVER " + ckpatchver);
    // Has to follow the header lines and precede the chunk lines, because the reader changes state
    // at this statement.
    lines.push_back("\tCHUNKS " + std::to_string(g.NumChunks));
    lines.push_back(CountStartLine("FONT", g.FontCount, g.FontStart) + "\t#num, start");
    lines.push_back(CountStartLine("FONTM", g.FontMCount, g.FontMStart));
    lines.push_back(TableLine("PICS", g.PicCount, g.PicStart, g.PicInfo) + "\t#num, start, tablestart");
    lines.push_back(TableLine("PICM", g.PicMCount, g.PicMStart, g.PicMInfo));
    lines.push_back(TableLine("SPRITES", g.SpriteCount, g.SpriteStart, g.SpriteInfo));
    lines.push_back(CountStartLine("TILE8", g.Tile8Count, g.Tile8Start));
    lines.push_back(CountStartLine("TILE8M", g.Tile8MCount, g.Tile8MStart));
    lines.push_back(CountStartLine("TILE16", g.Tile16Count, g.Tile16Start));
    lines.push_back(CountStartLine("TILE16M", g.Tile16MCount, g.Tile16MStart));
    lines.push_back(CountStartLine("TILE32", g.Tile32Count, g.Tile32Start));
    lines.push_back(CountStartLine("TILE32M", g.Tile32MCount, g.Tile32MStart));
    lines.push_back("");
    for (size_t i = 0; i < Externs.size(); ++i) {
        // Numbers the externs without gaps from ExternStart, as CheckExternLines demands: a start
        // of 498 gives 498, 499 and so on.
        lines.push_back("\t\t" + Externs[i]->GetKindName() + "\t" + std::to_string(g.ExternStart + int64_t(i)) + " " +
                        Externs[i]->defname);
    }
    lines.push_back("");
    lines.push_back("# Thank you for using Tavok :)");

    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteDefinitionText(url, text);
    // Reached only when the write succeeded; after a failure the previous extension is kept.
    lastext = ext;
}

}  // namespace tavok
