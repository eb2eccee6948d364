#pragma once
// The glyph atlas of one (font, size): a 1024 x 1024 RGBA8 render texture
// holding four independent layers of glyph coverage, one per colour channel
// (0 alpha, 1 red, 2 green, 3 blue), each with its own packer. A glyph is
// written once into its channel only (the colour mask limits the write), so
// glyphs of different channels may share pixels without touching each other.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/RenderTexture.h"
#include "text/RectFiller.h"

namespace eng {
class Sprite;
}

class CCFontCache : public eng::RenderTexture {
public:
    static constexpr int kSize = 1024;
    static constexpr int kChannels = 4;

    // Where a glyph lies: its packer id, channel and rectangle in atlas pixels
    // (origin top-left, y down); all -1 when missing.
    struct FontInfo {
        int64_t id = -1;
        int channel = -1, y = -1, x = -1, width = -1, height = -1;
    };

    // Autoreleased; null when the render texture cannot be made.
    static CCFontCache* create();
    ~CCFontCache() override;
    const char* ScriptTypeName() const override { return "CCFontCache"; }

    bool IsCache(uint16_t code) const { return glyphs_.count(code) != 0; }
    FontInfo GetSingleFontInfo(uint16_t code) const;
    // The record of a cached code, or null.
    const FontInfo* FindFontInfo(uint16_t code) const {
        auto found = glyphs_.find(code);
        return found == glyphs_.end() ? nullptr : &found->second;
    }
    // Finds room for the glyph sprite (its content size) in the first channel
    // that has it and queues it for writing; the known rectangle when the code
    // is cached already. False when no channel has room.
    bool FillToTexture(uint16_t code, eng::Sprite* glyph, FontInfo* out);
    // Writes the queued glyphs now, each into its channel, and forgets them.
    void RefreshTexture();
    // The write program of a channel (channel 0's for any other number).
    static const char* GetAlphaShaderName(int channel);
    // The atlas as RGBA8, top row first.
    std::vector<uint8_t> ReadBack();

    // The GL context the atlas was made in; its texture dies with it.
    uint64_t contextSerial() const { return serial_; }
    // The atlas is drawn only through the labels that use it.
    void visit(const eng::Mat4&) override {}

private:
    CCFontCache() = default;
    struct Pending {
        eng::Sprite* sprite;
        int channel;
    };

    RectFiller packers_[kChannels];
    bool dirty_[kChannels] = {};
    std::unordered_map<uint16_t, FontInfo> glyphs_;
    std::vector<Pending> pending_;
    uint64_t serial_ = 0;
};

// The atlases by "<font name>_<integer size>", made on first use.
class CCFontCacheManager {
public:
    static CCFontCacheManager* SharedFontCacheManager();
    static void PurgeFontCacheManager();
    // Null only when no render texture can be made. An atlas of an earlier GL
    // context is replaced.
    CCFontCache* GetFontCache(const std::string& name, int size);
    size_t size() const { return caches_.size(); }

private:
    ~CCFontCacheManager();
    std::map<std::string, CCFontCache*> caches_;  // retained
};
