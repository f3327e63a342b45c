#include "archive/huffman_encoder.h"

#include <algorithm>

namespace tavok {

THuffEncodeTable::THuffEncodeTable(const std::vector<THuffCodePtr>& codewords) : fFirstWords{} {
    for (size_t byte = 0; byte < fCodes.size() && byte < codewords.size(); ++byte) {
        const THuffCodePtr& word = codewords[byte];
        if (!word) continue;
        THuffFastCode& code = fCodes[byte];
        code.length = std::clamp(word->length, 0, 256);
        // The code word holds its bits leaf first; the stream wants the root branch first.
        for (int j = 0; j < code.length; ++j) {
            int k = code.length - 1 - j;
            if ((word->buffer[k / 32] >> (k % 32)) & 1) code.bits[j / 32] |= uint32_t(1) << (j % 32);
        }
        fFirstWords[byte] = {code.bits[0], code.length};
    }
}

void THuffBitWriter::PutLongCode(const THuffFastCode& code) {
    for (int j = 0; j < code.length; j += 32) Put(code.bits[j / 32], std::min(32, code.length - j));
}

void THuffBitWriter::Drain() {
    if (fFill > 0) fOutput.WriteBytes(fBlock, fFill);
    fWritten += fFill;
    fFill = 0;
}

void THuffBitWriter::Finish(uint8_t& pendingByte, int& pendingBits) {
    while (fBits >= 8) {
        fBlock[fFill++] = uint8_t(fAcc);
        fAcc >>= 8;
        fBits -= 8;
    }
    Drain();
    pendingByte = uint8_t(fAcc);
    pendingBits = fBits;
}

}  // namespace tavok
