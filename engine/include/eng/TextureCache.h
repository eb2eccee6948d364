#pragma once
// Textures by file path, decoded and uploaded once. A new GL context empties
// the cache (the old textures' names died with their context).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace eng {

class Texture2D;

class TextureCache {
public:
    static TextureCache& shared();
    // The texture of the file (absolute, or relative to the assets); loaded on
    // first use. Null, with the reason on stderr, when the file cannot be decoded.
    Texture2D* addImage(const std::string& path);
    // The texture of picture bytes the caller read itself, cached under key
    // (taken as it is, not as a file path); decoded on first use. Null, with
    // the reason on stderr, when the bytes cannot be decoded.
    Texture2D* addImageData(const std::string& key, const uint8_t* bytes, size_t length);
    // The cached texture of path, or null.
    Texture2D* textureForKey(const std::string& path);
    void removeTexture(Texture2D* texture);
    // Releases the textures nothing else holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t size();

private:
    void dropIfContextChanged();
    std::map<std::string, Texture2D*> textures_;
    uint64_t contextSerial_ = 0;
};

}  // namespace eng
