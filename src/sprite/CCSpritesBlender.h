#pragma once
// Draws one sprite (the background) through the alpha of another (the mask):
// colour × background texel, its alpha times the mask texel's alpha. Both
// sprites leave their parents and live on inside the blender; their own
// actions keep running. It draws directly, after flushing what was queued.
#include <cstdint>
#include <memory>

#include "eng/DrawTypes.h"
#include "eng/Node.h"
#include "render/RenderBuffers.h"

namespace eng {
class GLProgram;
class Sprite;
}  // namespace eng

class CCSpritesBlender : public eng::Node {
public:
    // Autoreleased; null (with an assertion line) when either sprite is missing.
    static CCSpritesBlender* create(eng::Sprite* background, eng::Sprite* mask);
    ~CCSpritesBlender() override;
    const char* ScriptTypeName() const override { return "CCSpritesBlender"; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw(const eng::Mat4& transform) override;

    // One vertex: position, colour, background and mask texture coordinates (32 bytes).
    struct Vertex {
        float x, y, z;
        uint8_t r, g, b, a;
        float u, v;
        float mu, mv;
    };

private:
    CCSpritesBlender(eng::Sprite* background, eng::Sprite* mask);
    void BuildBackground();
    void BuildMask();

    eng::Sprite* background_;  // held
    eng::Sprite* mask_;        // held
    unsigned backgroundChanges_ = 0, maskChanges_ = 0;
    Vertex vertices_[4] = {};
    eng::GLProgram* program_ = nullptr;
    std::unique_ptr<VertexBuffer> buffer_;
    uint64_t bufferGeneration_ = 0;
};
