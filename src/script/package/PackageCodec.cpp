/*
 * Converts one script between plain and stored form: encoding deflates and then encrypts, so
 * decoding decrypts first and inflates second, with the same key.
 */
#include "script/package/PackageCodec.h"

#include <memory>
#include <new>

#include "resource/DataDeflate.h"
#include "resource/DataEncrypt.h"

namespace package {

bool DecodeBlock(const unsigned char* stored, size_t stored_size, uint32_t key, unsigned char* plain,
                 size_t plain_size) {
    if (!stored || stored_size == 0) return false;
    // Deciphering in place would spoil the kept bytes for the next read.
    std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[stored_size]);
    if (!scratch) return false;
    DataEncrypt::DecryptDataAsWow(stored, scratch.get(), stored_size, key);
    // Success needs the exact length: 299 bytes where 300 are expected is a failure.
    return DataDeflate::Inflate(scratch.get(), stored_size, plain, plain_size) == int64_t(plain_size);
}

bool EncodeBlock(const unsigned char* plain, size_t plain_size, uint32_t key,
                 std::vector<unsigned char>& stored) {
    static const unsigned char kNothing = 0;
    stored.resize(DataDeflate::Bound(plain_size));
    // An empty input may come with a null pointer, so a real address is passed instead.
    int64_t n =
        DataDeflate::Deflate(stored.data(), stored.size(), plain_size ? plain : &kNothing, plain_size);
    if (n < 0) {
        stored.clear();
        return false;
    }
    // Cut from the upper bound to the real length first, so only those bytes are encrypted.
    stored.resize(size_t(n));
    DataEncrypt::EncryptDataAsWow(stored.data(), stored.size(), key);
    return true;
}

}  // namespace package
