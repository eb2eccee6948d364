#pragma once
// The MPQ hash family and block cipher as the script packages, the difference
// list and the cookie files use them: strings are hashed byte for byte, without
// case folding.
#include <cstddef>
#include <cstdint>

class DataEncrypt {
public:
    // Builds the shared table (also done on first use); safe on any thread.
    static void InitCryptTable();
    // The 1280-word table.
    static const uint32_t* GetCryptTable();
    // Hash of type 0..4 over the bytes of s, letter case significant.
    static uint32_t HashString(uint32_t type, const char* s);
    // The same as HashString: this family never folds case.
    static uint32_t HashRawStr(uint32_t type, const char* s);
    // Hash over len bytes of data.
    static uint32_t HashData(uint32_t type, const void* data, size_t len);
    // Hash over a zero-terminated string of units of 1, 2 or 4 bytes (native
    // order): the bytes of every unit before the first zero unit. 0 for another unit size.
    static uint32_t HashDataForString(uint32_t type, const void* data, int unit);
    // The block cipher (table row 4) over whole 4-byte words; a tail of 1-3 bytes stays as it is.
    static void EncryptDataAsWow(void* data, size_t len, uint32_t key);
    static void DecryptDataAsWow(void* data, size_t len, uint32_t key);
    // Deciphers src into dst (len bytes each; the same buffer or disjoint ones), so
    // the enciphered bytes can be kept unchanged.
    static void DecryptDataAsWow(const void* src, void* dst, size_t len, uint32_t key);
    // The same cipher over table row 3, the key schedule of the archive's hash table.
    static void EncryptHashTableData(void* data, size_t len, uint32_t key);
    static void DecryptHashTableData(void* data, size_t len, uint32_t key);
};
