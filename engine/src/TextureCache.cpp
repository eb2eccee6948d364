/*
 * Keeps one decoded texture per key and holds a reference to each, so that repeated requests skip
 * decoding and upload. Lookups, additions and size first compare the GL context serial and empty
 * the cache if it changed, since textures of a lost context cannot be drawn. Returned pointers are
 * not owned by the caller, who must retain one to keep it past a removal.
 */
#include "eng/TextureCache.h"
#include "eng/ErrorLog.h"

#include <cstdio>

#include "eng/GLView.h"
#include "eng/Image.h"
#include "eng/Services.h"
#include "eng/Texture2D.h"

namespace eng {

TextureCache& TextureCache::shared() {
    // Allocated and never deleted, so no texture is released by static destruction at exit.
    static TextureCache* cache = new TextureCache();
    return *cache;
}

void TextureCache::dropIfContextChanged() {
    const uint64_t serial = GLView::contextSerial();
    if (serial == contextSerial_) return;
    contextSerial_ = serial;
    // The textures carry the old serial, so their destructors make no GL delete call in the new
    // context.
    removeAllTextures();
}

Texture2D* TextureCache::addImage(const std::string& path) {
    dropIfContextChanged();
    const std::string key = FileUtils::shared().fullPathForFilename(path);
    // Files are keyed by resolved path, so two spellings that resolve alike share one texture.
    if (auto found = textures_.find(key); found != textures_.end()) return found->second;
    Image image;
    std::string error;
    if (!LoadImageFile(key, &image, &error)) {
        LogErrorf("eng::TextureCache: %s", error.c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(image, path);
    if (!texture) return nullptr;
    // This is the cache's own reference. The one from creation goes when the autorelease pool
    // drains.
    texture->retain();
    textures_.emplace(key, texture);
    return texture;
}

Texture2D* TextureCache::addImageData(const std::string& key, const uint8_t* bytes, size_t length) {
    dropIfContextChanged();
    // The key is taken as given, and on a hit the new bytes are ignored.
    if (auto found = textures_.find(key); found != textures_.end()) return found->second;
    Image image;
    std::string error;
    if (!DecodeImage(bytes, length, &image, &error)) {
        LogErrorf("eng::TextureCache: %s: %s", key.c_str(), error.c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(image, key);
    if (!texture) return nullptr;
    texture->retain();
    textures_.emplace(key, texture);
    return texture;
}

Texture2D* TextureCache::textureForKey(const std::string& path) {
    dropIfContextChanged();
    auto found = textures_.find(FileUtils::shared().fullPathForFilename(path));
    return found == textures_.end() ? nullptr : found->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second == texture) {
            it->second->release();
            textures_.erase(it);
            return;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 means that only the cache holds it. A texture created a moment ago still
        // counts 2 until the pool drains, so it survives.
        if (it->second->retainCount() == 1) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : textures_) entry.second->release();
    textures_.clear();
}

size_t TextureCache::size() {
    dropIfContextChanged();
    return textures_.size();
}

}  // namespace eng
