#pragma once
// The MPQ hash family and block cipher with the archive format's own string hash,
// which upper-cases every letter before hashing it.
#include <cstddef>
#include <cstdint>

class CryptoTool {
public:
    // Builds the shared table (also done on first use); safe on any thread.
    static void InitCryptTable();
    // The 1280-word table.
    static const uint32_t* GetCryptTable();
    // Hash of type 0..4 over s with 'a'..'z' upper-cased: (3, "(hash table)") is 0xC3AF3770.
    static uint32_t HashString(uint32_t type, const char* s);
    // Hash of type 0..4 over the bytes of s as they are.
    static uint32_t HashRawStr(uint32_t type, const char* s);
    // Hash over len bytes of data, no case folding.
    static uint32_t HashData(uint32_t type, const void* data, size_t len);
    // As DataEncrypt::HashDataForString.
    static uint32_t HashDataForString(uint32_t type, const void* data, int unit);
    // The block cipher (table row 4) over whole 4-byte words; a tail of 1-3 bytes stays as it is.
    static void EncryptDataAsWow(void* data, size_t len, uint32_t key);
    static void DecryptDataAsWow(void* data, size_t len, uint32_t key);
    // The same cipher over table row 3.
    static void EncryptHashTableData(void* data, size_t len, uint32_t key);
    static void DecryptHashTableData(void* data, size_t len, uint32_t key);
};
