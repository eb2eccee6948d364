#pragma once
// How tiles get their pictures: an animated packed sprite (type 1), the first
// picture of a packed sprite (type 3) and a particle system (type 5). The
// picture and particle kinds install their makers here; until they do, tiles
// of types 1 and 5 show as empty nodes and type 3 loads nothing.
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
    using ParticleMaker = std::function<eng::Node*(const std::string& resource, CCGameScene* scene)>;

    // Null makers put the defaults back.
    static void SetAnimatedMaker(AnimatedMaker maker);
    static void SetPictureLoader(PictureLoader loader);
    static void SetParticleMaker(ParticleMaker maker);

    // Autoreleased nodes (never null).
    static eng::Node* MakeAnimated(const std::string& resource);
    static eng::Node* MakeParticle(const std::string& resource, CCGameScene* scene);
    // Null when nothing loads.
    static std::unique_ptr<IMapTileLoad> LoadPicture(const std::string& resource, PictureReady ready);
};
