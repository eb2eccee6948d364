#include "world/MapTileVisuals.h"

#include "eng/Node.h"

namespace {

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
    eng::Node* node = Animated() ? Animated()(resource) : nullptr;
    return node ? node : eng::Node::create();
}

eng::Node* MapTileVisuals::MakeParticle(const std::string& resource, CCGameScene* scene) {
    eng::Node* node = Particle() ? Particle()(resource, scene) : nullptr;
    return node ? node : eng::Node::create();
}

std::unique_ptr<IMapTileLoad> MapTileVisuals::LoadPicture(const std::string& resource, PictureReady ready) {
    return Picture() ? Picture()(resource, std::move(ready)) : nullptr;
}
