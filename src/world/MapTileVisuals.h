#pragma once
// How tiles get their pictures: an animated packed sprite (type 1), the first
// picture of a packed sprite (type 3) and a particle system (type 5). By
// default type 1 is a sprite running CCResSpriteAnimate of the resource's
// animation "*", type 3 loads the packed sprite through a batch loader and
// type 5 makes a CCMyParticleSystem. Tests install their own makers.
#include <functional>
#include <memory>
#include <string>

namespace eng {
class Node;
class Texture2D;
}
class CCGameScene;

// A type-3 load under way; destroying it cancels it (its callback never runs then).
class IMapTileLoad {
public:
    virtual ~IMapTileLoad() = default;
};

class MapTileVisuals {
public:
    // texture and the packed sprite's sort point; texture null when the load failed.
    using PictureReady = std::function<void(eng::Texture2D* texture, float sortX, float sortY)>;
    using AnimatedMaker = std::function<eng::Node*(const std::string& resource)>;
    using PictureLoader = std::function<std::unique_ptr<IMapTileLoad>(const std::string& resource, PictureReady ready)>;
    using ParticleMaker = std::function<eng::Node*(const std::string& resource, CCGameScene* scene, int layer)>;

    // Null makers put the defaults back.
    static void SetAnimatedMaker(AnimatedMaker maker);
    static void SetPictureLoader(PictureLoader loader);
    static void SetParticleMaker(ParticleMaker maker);

    // Autoreleased nodes (never null).
    static eng::Node* MakeAnimated(const std::string& resource);
    static eng::Node* MakeParticle(const std::string& resource, CCGameScene* scene, int layer);
    // Null when nothing loads.
    static std::unique_ptr<IMapTileLoad> LoadPicture(const std::string& resource, PictureReady ready);
};
