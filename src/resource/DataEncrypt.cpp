/*
 * Offers the mpq hash and cipher with strings hashed byte for byte. Text with lower-case letters
 * can thus hash differently here than through CryptoTool::HashString, so a stored hash has to be
 * compared with one made the same way. The ciphers pass the same table rows as CryptoTool, so data
 * enciphered by one class can be deciphered by the other with the same key.
 */
#include "resource/DataEncrypt.h"

#include <cstring>

#include "resource/MpqCrypt.h"
#include "resource/UnitString.h"

void DataEncrypt::InitCryptTable() { mpq::CryptTable(); }

const uint32_t* DataEncrypt::GetCryptTable() { return mpq::CryptTable(); }

uint32_t DataEncrypt::HashString(uint32_t type, const char* s) {
    return mpq::Hash(type, reinterpret_cast<const unsigned char*>(s), s ? std::strlen(s) : 0, false);
}

uint32_t DataEncrypt::HashRawStr(uint32_t type, const char* s) { return HashString(type, s); }

uint32_t DataEncrypt::HashData(uint32_t type, const void* data, size_t len) {
    return mpq::Hash(type, static_cast<const unsigned char*>(data), len, false);
}

uint32_t DataEncrypt::HashDataForString(uint32_t type, const void* data, int unit) {
    if (unit != 1 && unit != 2 && unit != 4) return 0;
    return HashData(type, data, UnitStringBytes(data, unit));
}

void DataEncrypt::EncryptDataAsWow(void* data, size_t len, uint32_t key) {
    mpq::Encrypt(static_cast<unsigned char*>(data), len, key, mpq::kBlockCipherOffset);
}

void DataEncrypt::DecryptDataAsWow(void* data, size_t len, uint32_t key) {
    mpq::Decrypt(static_cast<unsigned char*>(data), len, key, mpq::kBlockCipherOffset);
}

// The tail that the cipher skips is copied, so dst ends up complete: for len 10, 8 bytes are
// deciphered and 2 copied as they are.
void DataEncrypt::DecryptDataAsWow(const void* src, void* dst, size_t len, uint32_t key) {
    mpq::DecryptCopy(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), len, key,
                     mpq::kBlockCipherOffset);
}

void DataEncrypt::EncryptHashTableData(void* data, size_t len, uint32_t key) {
    mpq::Encrypt(static_cast<unsigned char*>(data), len, key, mpq::kHashTableOffset);
}

void DataEncrypt::DecryptHashTableData(void* data, size_t len, uint32_t key) {
    mpq::Decrypt(static_cast<unsigned char*>(data), len, key, mpq::kHashTableOffset);
}
