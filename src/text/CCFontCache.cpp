/*
 * Packs glyph sprites into a shared atlas and renders them there in batches. FillToTexture
 * reserves a rectangle, records it and queues the sprite; the pixels exist only after
 * RefreshTexture has drawn the queue, so a recorded glyph may not be written yet.
 * CCFontCacheManager keeps one retained atlas per key and replaces it when the GL context serial
 * has changed.
 */
#include "text/CCFontCache.h"

#include <GLES2/gl2.h>

#include "eng/GLView.h"
#include "eng/RenderSink.h"
#include "eng/Sprite.h"
#include "render/RenderContext.h"
#include "render/ShaderRegistry.h"

namespace {

// Indexed by channel number from 0, so the name ending in 1 belongs to channel 0, which is stored
// in alpha.
const char* const kWritePrograms[CCFontCache::kChannels] = {
    "ShaderChannelWriteAlpha1", "ShaderChannelWriteAlpha2", "ShaderChannelWriteAlpha3", "ShaderChannelWriteAlpha4"};

}  // namespace

CCFontCache* CCFontCache::create() {
    auto* cache = new CCFontCache();
    if (!cache->init(kSize, kSize)) {
        cache->release();
        return nullptr;
    }
    // A new render texture starts cleared to zero in every channel.
    cache->serial_ = eng::GLView::contextSerial();
    for (RectFiller& packer : cache->packers_) packer.Init(kSize, kSize);
    cache->autorelease();
    return cache;
}

CCFontCache::~CCFontCache() {
    // Sprites queued but never written still hold the reference taken in FillToTexture.
    for (Pending& pending : pending_) pending.sprite->release();
}

const char* CCFontCache::GetAlphaShaderName(int channel) {
    return channel >= 0 && channel < kChannels ? kWritePrograms[channel] : kWritePrograms[0];
}

CCFontCache::FontInfo CCFontCache::GetSingleFontInfo(uint16_t code) const {
    auto found = glyphs_.find(code);
    return found == glyphs_.end() ? FontInfo{} : found->second;
}

bool CCFontCache::FillToTexture(uint16_t code, eng::Sprite* glyph, FontInfo* out) {
    // For a known code the sprite is not looked at, so it may be null.
    auto known = glyphs_.find(code);
    if (known != glyphs_.end()) {
        if (out) *out = known->second;
        return true;
    }
    if (!glyph) return false;
    const eng::Size size = glyph->getContentSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    for (int channel = 0; channel < kChannels; ++channel) {
        const auto [id, node] = packers_[channel].AddRect(width, height);
        // A full channel passes the glyph on to the next. When all four refuse, nothing is
        // recorded and a later call tries again.
        if (!node) continue;
        FontInfo info;
        info.id = static_cast<int64_t>(id);
        info.channel = channel;
        info.x = node->x;
        info.y = node->y;
        info.width = width;
        info.height = height;
        glyphs_[code] = info;
        // Top-left corner on the rectangle's, counted from the atlas centre.
        glyph->setAnchorPoint(0, 1);
        // Atlas y runs down and sprite y runs up from the centre: a rectangle at x 100, y 50 puts
        // the corner at (100 - 512, 512 - 50) = (-412, 462).
        glyph->setPosition(static_cast<float>(info.x - kSize / 2), static_cast<float>(kSize / 2 - info.y));
        glyph->setBlendFunc(eng::BlendFunc{GL_SRC_COLOR, GL_DST_COLOR});
        glyph->setShaderProgram(ShaderRegistry::programForKey(GetAlphaShaderName(channel)));
        // Keeps the sprite alive until RefreshTexture or the destructor releases it.
        glyph->retain();
        pending_.push_back(Pending{glyph, channel});
        dirty_[channel] = true;
        if (out) *out = info;
        return true;
    }
    return false;
}

void CCFontCache::RefreshTexture() {
    if (pending_.empty()) return;
    // What was queued before belongs to the previous target.
    eng::FlushPendingDraws();
    begin();
    RenderContext* context = RenderContext::Instance();
    GLBackend* gl = context->backend();
    std::unique_ptr<VertexBuffer> vertices = context->createVertexBuffer(4, sizeof(eng::V3F_C4B_T2F));
    std::unique_ptr<IndexBuffer> indices = context->createIndexBuffer(6);
    // Two triangles that share the edge between corners 1 and 2.
    const uint16_t quadIndices[6] = {0, 1, 2, 3, 2, 1};
    context->uploadIndexData(indices.get(), quadIndices, 6);
    // Clip space over the atlas: one atlas pixel is 1/512 from its centre.
    const eng::Mat4 toClip = eng::Mat4::scale(2.0f / kSize, 2.0f / kSize);
    // Written as they are, blending off, into the glyph's channel only.
    context->setBlendMode(GL_ONE, GL_ZERO);
    for (const Pending& pending : pending_) {
        eng::Sprite* glyph = pending.sprite;
        eng::GLProgram* program = glyph->getShaderProgram();
        if (glyph->getTexture() && program) {
            const eng::Size size = glyph->getContentSize();
            const eng::Vec2 at = glyph->getPosition();
            eng::V3F_C4B_T2F_Quad quad;
            // The position is the top-left corner, while the quad starts at its bottom-left, hence
            // the height taken off. For (-412, 462) and height 20 the bottom lies at 442, which is
            // 442 / 512 = 0.863 in clip space.
            glyph->transformQuad(toClip * eng::Mat4::translation(at.x, at.y - size.height), &quad);
            context->uploadVertexData(vertices.get(), &quad, 4);
            const int c = pending.channel;
            // Arguments run red, green, blue, alpha: channel 2 opens green alone, leaving glyphs
            // at the same pixels in other channels untouched.
            gl->colorMask(c == 1, c == 2, c == 3, c == 0);
            // The vertices are already in clip space, so the matrix must change nothing.
            if (context->setShader(program)) context->setIdentityMatrixUniform(program);
            context->setTextureAt(0, glyph->getTexture());
            context->setVertexBuffer(vertices.get(), VertexDescription{});
            context->bindIndexBuffer(indices.get());
            context->drawPrimitives(kPrimitiveQuadList, 0, 1);
        }
        // Released even when the draw was skipped for want of a texture or program, as the queue
        // is cleared below.
        glyph->release();
    }
    pending_.clear();
    // The mask is GL state that outlives this pass; left narrowed, it would limit later draws to
    // one channel.
    gl->colorMask(true, true, true, true);
    // The context lets go of the buffers, texture and shader used here before the buffers are
    // deleted.
    context->setDefaultVertexBuffer();
    context->setTextureAt(0, nullptr);
    context->setShader(nullptr);
    context->deleteBuffer(vertices.get());
    context->deleteBuffer(indices.get());
    end();
    for (bool& dirty : dirty_) dirty = false;
}

std::vector<uint8_t> CCFontCache::ReadBack() {
    std::vector<uint8_t> rgba;
    // A failed read gives an empty vector, never partial pixels.
    if (!readPixels(&rgba)) rgba.clear();
    return rgba;
}

CCFontCacheManager* CCFontCacheManager::SharedFontCacheManager() {
    static CCFontCacheManager* manager = new CCFontCacheManager;
    return manager;
}

void CCFontCacheManager::PurgeFontCacheManager() {
    CCFontCacheManager* manager = SharedFontCacheManager();
    // Gives up only the manager's reference; an atlas retained elsewhere lives on, and the next
    // GetFontCache makes a new one.
    for (auto& [key, cache] : manager->caches_) cache->release();
    manager->caches_.clear();
}

CCFontCacheManager::~CCFontCacheManager() {
    for (auto& [key, cache] : caches_) cache->release();
}

CCFontCache* CCFontCacheManager::GetFontCache(const std::string& name, int size) {
    const std::string key = name + "_" + std::to_string(size);
    auto found = caches_.find(key);
    if (found != caches_.end()) {
        // An atlas from another GL context has lost its texture, so it is dropped and built again,
        // empty. Its glyphs must then be filled anew.
        if (found->second->contextSerial() == eng::GLView::contextSerial()) return found->second;
        found->second->release();
        caches_.erase(found);
    }
    CCFontCache* cache = CCFontCache::create();
    if (!cache) return nullptr;
    // create() returns an autoreleased atlas, so the map needs its own reference. The caller gets
    // none and must retain the atlas to keep it past a purge or replacement.
    cache->retain();
    caches_[key] = cache;
    return cache;
}
