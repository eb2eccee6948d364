/*
 * Forwards hashing and ciphering to the mpq functions, so this class holds no table or state of
 * its own. The hash methods differ in how they find the length and in whether mpq::Hash folds
 * letters; the cipher pairs differ in the table row they pass. Data enciphered through one pair
 * must therefore be deciphered through the same pair with the same key.
 */
#include "resource/CryptoTool.h"

#include <cstring>

#include "resource/MpqCrypt.h"
#include "resource/UnitString.h"

void CryptoTool::InitCryptTable() { mpq::CryptTable(); }

const uint32_t* CryptoTool::GetCryptTable() { return mpq::CryptTable(); }

uint32_t CryptoTool::HashString(uint32_t type, const char* s) {
    // A null s counts as length 0 and gives the same 0x7FED7FED as an empty string, whatever the
    // type.
    return mpq::Hash(type, reinterpret_cast<const unsigned char*>(s), s ? std::strlen(s) : 0, true);
}

uint32_t CryptoTool::HashRawStr(uint32_t type, const char* s) {
    return mpq::Hash(type, reinterpret_cast<const unsigned char*>(s), s ? std::strlen(s) : 0, false);
}

uint32_t CryptoTool::HashData(uint32_t type, const void* data, size_t len) {
    return mpq::Hash(type, static_cast<const unsigned char*>(data), len, false);
}

uint32_t CryptoTool::HashDataForString(uint32_t type, const void* data, int unit) {
    if (unit != 1 && unit != 2 && unit != 4) return 0;
    return HashData(type, data, UnitStringBytes(data, unit));
}

void CryptoTool::EncryptDataAsWow(void* data, size_t len, uint32_t key) {
    mpq::Encrypt(static_cast<unsigned char*>(data), len, key, mpq::kBlockCipherOffset);
}

void CryptoTool::DecryptDataAsWow(void* data, size_t len, uint32_t key) {
    mpq::Decrypt(static_cast<unsigned char*>(data), len, key, mpq::kBlockCipherOffset);
}

void CryptoTool::EncryptHashTableData(void* data, size_t len, uint32_t key) {
    mpq::Encrypt(static_cast<unsigned char*>(data), len, key, mpq::kHashTableOffset);
}

void CryptoTool::DecryptHashTableData(void* data, size_t len, uint32_t key) {
    mpq::Decrypt(static_cast<unsigned char*>(data), len, key, mpq::kHashTableOffset);
}
