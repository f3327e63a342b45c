/*
 * Computes CRC-32 and Adler-32 checksums of buffers, streams and files.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

// Built before main.
extern uint32_t CRCTable[256];

void BuildCRCTable();
// Carries the CRC bare: start with 0xFFFFFFFF and complement the last result.
uint32_t UpdateCRC(uint32_t crc, const uint8_t* bytes, int64_t n);
uint32_t StreamCRC(TStream& stream, int64_t n);
uint32_t CopyStreamWithCRC(TStream& source, TStream& target, int64_t n, int bufferSize);
uint32_t FileCRC(const TUrl& url);
uint32_t Adler32(const std::vector<uint8_t>& bytes);

}  // namespace tavok
