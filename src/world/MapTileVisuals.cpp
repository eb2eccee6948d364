/*
 * Makes the pictures for map tiles, either through an installed maker or through the built-in
 * default. The three makers sit in function-level statics shared by the whole program, and each
 * call looks at its slot anew, so a change affects later pictures only. Animated and particle
 * nodes are returned at once, with an empty node in place of a failure. Packed sprites come
 * through a callback, and the returned object keeps that load alive, so the caller must hold it
 * until the picture arrives.
 */
#include "world/MapTileVisuals.h"

#include "eng/Node.h"
#include "particle/MyParticleSystem.h"
#include "resource/obj/BatchLoader.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResSpriteAnimate.h"
#include "sprite/CCSpriteUI.h"

namespace {

// Built on first use, so it is ready even when called during static initialisation. The reference
// lets the setter replace the stored maker.
MapTileVisuals::AnimatedMaker& Animated() {
    static MapTileVisuals::AnimatedMaker maker;
    return maker;
}
MapTileVisuals::PictureLoader& Picture() {
    static MapTileVisuals::PictureLoader loader;
    return loader;
}
MapTileVisuals::ParticleMaker& Particle() {
    static MapTileVisuals::ParticleMaker maker;
    return maker;
}

}  // namespace

void MapTileVisuals::SetAnimatedMaker(AnimatedMaker maker) {
    Animated() = std::move(maker);
}

void MapTileVisuals::SetPictureLoader(PictureLoader loader) {
    Picture() = std::move(loader);
}

void MapTileVisuals::SetParticleMaker(ParticleMaker maker) {
    Particle() = std::move(maker);
}

eng::Node* MapTileVisuals::MakeAnimated(const std::string& resource) {
    if (Animated()) {
        eng::Node* node = Animated()(resource);
        // Callers use the node without a null check, so a maker that gives null is covered here.
        return node ? node : eng::Node::create();
    }
    // A sprite playing the resource's animation "*" (frames by time).
    CCSpriteUI* sprite = CCSpriteUI::create();
    // When no action can be made, the sprite is still returned, just without an animation.
    if (CCResSpriteAnimate* action = CCResSpriteAnimate::create(resource.c_str(), "*")) sprite->runAction(action);
    return sprite;
}

eng::Node* MapTileVisuals::MakeParticle(const std::string& resource, CCGameScene* scene, int layer) {
    if (Particle()) {
        eng::Node* node = Particle()(resource, scene, layer);
        return node ? node : eng::Node::create();
    }
    CCMyParticleSystem* system = CCMyParticleSystem::Create(resource.c_str(), scene);
    if (!system) return eng::Node::create();
    system->SetRenderGroupID(layer);
    return system;
}

namespace {

// A type-3 load: one packed sprite through a batch loader; destroying it cancels the load.
class PackedSpriteLoad final : public IMapTileLoad, public IBatchLoadListner {
public:
    PackedSpriteLoad(const std::string& resource, MapTileVisuals::PictureReady ready) : ready_(std::move(ready)) {
        loader_ = new BatchLoader({resource}, false);
        // Started last, once ready_ and loader_ are both set, as the batch loader keeps this
        // object as its listener.
        loader_->startBatchLoad(this);
    }
    ~PackedSpriteLoad() override { loader_->release(); }
    void batchLoadFinish(ResObj** objects, int count) override {
        // The count is tested before the first element is read, and a resource of another kind
        // casts to null. Either way ready_ still runs, with a null texture and the sort point at
        // 0, 0.
        auto* sprite = count > 0 ? dynamic_cast<CCResCsprite*>(objects[0]) : nullptr;
        eng::Texture2D* texture = sprite && sprite->IsOk() ? sprite->GetFirstTexture2D() : nullptr;
        int16_t sx = 0, sy = 0;
        if (sprite) sprite->GetSortPoint(&sx, &sy);
        if (ready_) ready_(texture, sx, sy);
    }

private:
    BatchLoader* loader_;
    MapTileVisuals::PictureReady ready_;
};

}  // namespace

std::unique_ptr<IMapTileLoad> MapTileVisuals::LoadPicture(const std::string& resource, PictureReady ready) {
    // An installed loader's result passes through unchanged, null included.
    if (Picture()) return Picture()(resource, std::move(ready));
    return std::make_unique<PackedSpriteLoad>(resource, std::move(ready));
}
