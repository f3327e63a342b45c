/*
 * Declares helpers that format numbers, store strings in streams, dump bytes as hex and wrap text.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

std::string PadInt(int value, int digits, bool zeroPad);
std::string PadLong(int64_t value, int digits);
// Reads the low 16 bits as a signed number: 40000 becomes -25536.
int ToShort(int value);
std::string BinString(int64_t value, int digits);
std::string HexString(int64_t value, int digits);
// Decimals are cut, not rounded: 2 of 3 with one decimal gives "66.6".
std::string FormatPercent(int a, int b, int decimals);
std::string FormatPercentReal(double fraction, int decimals);
std::string ReadLenString(TStream& stream);
void WriteLenString(TStream& stream, const std::string& text);
// Gives "" when fewer than n bytes can be read.
std::string ReadFixedString(TStream& stream, int n);
void WriteFixedString(TStream& stream, const std::string& text, int n, bool forceZero);
void HexDump(const std::vector<uint8_t>& bytes, int count);
void HexDump(const TUrl& url, int count);
void PrintLine(const std::string& text);
std::vector<std::string> WordWrap(const std::string& text, int width);
// The text in double quotes, as messages name a file: "\"name\"".
std::string Quoted(const std::string& text);

}  // namespace tavok
