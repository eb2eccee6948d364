#pragma once
// Trails that follow particles: one chain of elements per particle slot.
#include "diag/Pooled.h"
#include <memory>
#include <vector>

#include "particle/ParticleRenderer.h"
#include "particle/renderers/ParticleRenderBuffer.h"

class CCRibbonParticleRenderer final : public CCParticleRenderer, public Pooled<CCRibbonParticleRenderer> {
public:
    static constexpr int kMaxChains = 50;
    CCRibbonParticleRenderer() : CCParticleRenderer("RibbonTrail") {}
    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;
    // Chains = min(quota, 50); a change asks for a rebuild.
    void NotifyParticleQuota(int quota) override;
    int GetChainCount() const { return chains_; }
    float GetSegmentLength() const { return length_ / float(maxElements_); }

    // Drawing (RibbonDrawing.cpp).
    static constexpr float kFadeOutTime = 0.3f;  // seconds a dead particle's trail stays on screen
    void Draw(const CCParticleList& active) override;
    void ParticleExpired(CCParticle* p) override;
    void ResetData() override;
    bool FadeOutParticle(CCParticle* p, float dt) override;
    void SetMaterialTexture(const char* name) override;
    void SetMaterialType(int type) override;
    // Null for a template's renderer.
    CCParticleRenderBuffer* GetRenderBuffer();
    // Elements in chain (0 when empty).
    int GetElementCount(int chain) const;
    // The position of element k of chain, counted from the newest.
    CCVec3 GetElementPosition(int chain, int k) const;
    int GetVertexCount() const { return vertexCount_; }

protected:
    void CopyOwnTo(CCParticleRenderer* other) const override;

private:
    float width_ = 16;
    float length_ = 128;
    int maxElements_ = 50;
    int uvDirection_ = 0;
    CCColour colour_;
    CCColour changeColour_{0, 0, 0, 1};
    float changeWidth_ = 0;
    int chains_ = 0;
    bool rebuild_ = true;

    struct Element {
        CCColour colour;
        CCVec3 position;
        float ua = 0, va = 0, ub = 0, vb = 0;
        float width = 0;
    };
    struct Chain {
        int first = 0, head = -1, tail = -1;
        bool owned = false;
        CCVec3 owner;  // the owning particle's position this draw
    };
    void Rebuild();
    void AddElement(Chain& c, const CCVec3& p);
    void RemoveElement(Chain& c);
    int Count(const Chain& c) const;
    Element& At(const Chain& c, int k) { return elements_[c.first + (c.head + k) % maxElements_]; }
    void Extend(Chain& c);
    void Build(float dt);
    std::unique_ptr<CCParticleRenderBuffer> buffer_;
    std::vector<Element> elements_;
    std::vector<Chain> chainList_;
    int bufferVertices_ = 0, bufferIndices_ = 0;
    int vertexCount_ = 0, indexCount_ = 0;
};
