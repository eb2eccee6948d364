#pragma once
// MD5 message digest (RFC 1321): the one digest used for error-report keys,
// download checks and request signatures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Md5 {
public:
    Md5();
    // Feeds more bytes; may be called any number of times before Final.
    void Update(const void* data, size_t length);
    // Pads, finishes and writes the 16-byte digest. The object must not be updated afterwards.
    void Final(uint8_t digest[16]);

private:
    void Transform(const uint8_t block[64]);
    uint32_t state_[4];
    uint64_t bitCount_ = 0;
    uint8_t buffer_[64];
    size_t buffered_ = 0;
};

// 32 upper-case hex digits over the text's bytes plus its terminating zero byte
// ("abc" -> "147A664A2CA9410911E61986D3F0D52A").
std::string Md5HexUpperWithNul(std::string_view text);
// 32 lower-case hex digits over exactly the given bytes.
std::string Md5HexLower(std::string_view bytes);
