#pragma once
// The MPQ archive hash and block cipher, shared by the path hash, DataEncrypt and
// CryptoTool. The cipher hides bytes from casual reading; it proves neither
// integrity nor origin.
#include <cstddef>
#include <cstdint>

namespace mpq {

constexpr size_t kTableSize = 1280;
constexpr uint32_t kHashTableOffset = 768;     // row 3: the archive's hash-table key
constexpr uint32_t kBlockCipherOffset = 1024;  // row 4: the block cipher

// The 1280-word table, built once on first use (any thread).
const uint32_t* CryptTable();

// The string hash of the given type (table row 0..4; larger types wrap) over len
// bytes; upper_case folds 'a'..'z' first as the archive format does.
uint32_t Hash(uint32_t type, const unsigned char* data, size_t len, bool upper_case);

// The block cipher over whole little-endian 4-byte words of data; a trailing
// remainder of fewer than 4 bytes is left untouched. offset selects the table row
// (a multiple of 256, at most kBlockCipherOffset).
void Encrypt(unsigned char* data, size_t len, uint32_t key, uint32_t offset);
void Decrypt(unsigned char* data, size_t len, uint32_t key, uint32_t offset);
// Deciphers src into dst (both len bytes; the same buffer or disjoint ones), so a
// caller can keep the stored bytes as they were.
void DecryptCopy(const unsigned char* src, unsigned char* dst, size_t len, uint32_t key, uint32_t offset);

}  // namespace mpq
