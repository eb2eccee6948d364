#pragma once
// How a block (the index or one stored file) is kept: enciphered with the MPQ block
// cipher under the script-package key, over a level-1 zlib stream of the plain bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace package {

// Deciphers a copy of the stored bytes (they stay as they were) and inflates it
// into exactly plain_size bytes at plain. False unless the stream ends with
// exactly plain_size bytes.
bool DecodeBlock(const unsigned char* stored, size_t stored_size, uint32_t key, unsigned char* plain,
                 size_t plain_size);
// Compresses and enciphers plain into stored (replacing its content); false when zlib fails.
bool EncodeBlock(const unsigned char* plain, size_t plain_size, uint32_t key,
                 std::vector<unsigned char>& stored);

}  // namespace package
