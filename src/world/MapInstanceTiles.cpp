// Tiles of the map instance: their records, showing them when their box meets
// the camera box and hiding them when it leaves.
#include <cmath>

#include "app/scene/CCGameScene.h"
#include "diag/PerformanceModule.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "world/CCMapInstance.h"
#include "world/CCWaterEffect.h"
#include "world/MapTileVisuals.h"
#include "world/TerrainData.h"

namespace {

constexpr uint16_t kTileGroup = 8, kTileMask = 4;

void* SerialData(uint64_t serial) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(serial));
}

// The tile's turn about +z in degrees, counter-clockwise.
float Degrees(const float q[4]) {
    // atan2 returns half the turn, hence the doubling: z and w of 0.7071 each give 45, doubled to
    // 90. Only z and w are read, so a tilt about x or y has no effect.
    return static_cast<float>(2 * std::atan2(q[2], q[3]) * 180 / M_PI);
}

}  // namespace

// The record is held by a unique_ptr, so the returned pointer survives other tiles coming and
// going, but not the deletion of this one.
TerrianSegInfo* CCMapInstance::Tile(const std::string& name) {
    auto it = tiles_.find(name);
    return it == tiles_.end() ? nullptr : it->second.get();
}

const TerrianSegInfo* CCMapInstance::FindTile(const std::string& name) const {
    auto it = tiles_.find(name);
    return it == tiles_.end() ? nullptr : it->second.get();
}

void CCMapInstance::AddSceneResInfo(const std::string& path) {
    const std::string normalised = MapVirtualPath(path);
    // Paths gather here until the next StartEnsure takes and clears them; repeats are not filtered
    // out.
    if (!normalised.empty()) ensurePaths_.push_back(normalised);
}

TerrianSegInfo* CCMapInstance::CreateTile(int type, const std::string& name, const std::string& resource) {
    // A name already in use leaves the existing tile untouched and gives null, which callers must
    // check.
    if (tiles_.count(name)) return nullptr;
    auto tile = std::make_unique<TerrianSegInfo>();
    tile->type = type;
    tile->name = name;
    tile->resource = resource;
    // The serial tells this tile from a later one of the same name, which a picture arriving late
    // has to know.
    tile->serial = NextSerial();
    // Only the types from animation through sprite name a file to ensure here; water and particle
    // resources are not queued.
    if (type >= TERRIAN_ANIMATION && type <= TERRIAN_SPRITE) AddSceneResInfo(resource);
    // The box joins the broad phase once it is set.
    TerrianSegInfo* made = tile.get();
    // A plain pointer to the record tiles_ owns. DelTile has to erase both entries, or this one
    // would dangle.
    tileBySerial_[made->serial] = made;
    tiles_[name] = std::move(tile);
    return made;
}

bool CCMapInstance::SetTileBox(const std::string& name, const SweepAndPrune::AABB& box) {
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return false;
    tile->box = box;
    tile->hasBox = true;
    MoveBox(&tile->bpId, SerialData(tile->serial), box, kTileGroup, kTileMask);
    return true;
}

bool CCMapInstance::SetTileScale(const std::string& name, float sx, float sy) {
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return false;
    tile->scaleX = sx;
    tile->scaleY = sy;
    if (tile->node) tile->node->setScale(sx, sy);
    return true;
}

bool CCMapInstance::SetTileOrient(const std::string& name, const float quaternion[4]) {
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return false;
    for (int i = 0; i < 4; ++i) tile->orient[i] = quaternion[i];
    // Degrees counts counter-clockwise and the node turns the other way, hence the minus sign, as
    // in RenderTile.
    if (tile->node) tile->node->setRotation(-Degrees(tile->orient));
    return true;
}

bool CCMapInstance::SetTilePosition(const std::string& name, float x, float y) {
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return false;
    tile->x = x;
    tile->y = y;
    // Only a particle's node sits exactly at x, y. Pictures are offset by their box or sort point
    // and water stores cells, so for those the new position is used at the next showing.
    if (tile->node && tile->type == TERRIAN_PARTICLE) tile->node->setPosition(x, y);
    return true;
}

bool CCMapInstance::SetTileOutLayer(const std::string& name, int layer) {
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return false;
    // Read when a node is added to its layer; a node already shown stays in its group until the
    // tile is hidden and shown again.
    tile->layer = layer;
    return true;
}

bool CCMapInstance::SetTileShowLevel(const std::string& name, int level) {
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return false;
    tile->showLevel = level;
    return true;
}

bool CCMapInstance::SetTilePickInfo(const std::string& name, int type, const std::string& info) {
    if (!editorMode_) return false;
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return false;
    // Kept only in editor mode. RenderTile gives the mask to an animated tile's node when it makes
    // it, so a tile already on screen needs a new showing to become pickable.
    tile->hasPick = true;
    tile->pickType = type;
    tile->pickInfo = info;
    return true;
}

int CCMapInstance::GetPickObject(float x, float y, int type) {
    CCGameScene* scene = GetScene();
    if (!scene) return 0;
    std::vector<eng::Node*> found;
    scene->IntersectQuery(x, y, found, static_cast<uint32_t>(type));
    if (found.empty()) return 0;
    for (const auto& [name, tile] : tiles_) {
        // Only the first node hit is considered. 0 stands for no scene, no hit, a node that is no
        // tile's and a tile without pick data alike.
        if (tile->node == found.front()) return tile->hasPick ? tile->pickType : 0;
    }
    return 0;
}

// True means no tile of that name is left, so deleting an unknown name also succeeds.
bool CCMapInstance::DelTile(const std::string& name) {
    TerrianSegInfo* tile = Tile(name);
    if (!tile) return true;
    // The hide comes before the record goes; no flush runs for it.
    if (tile->shown) ClearRenderTile(*tile);
    // Looked up again because hiding takes a node out of the scene and may run code that deletes
    // this tile; the old pointer could then be dangling.
    tile = Tile(name);
    if (!tile) return true;
    if (tile->bpId != SweepAndPrune::kInvalidId) sap_->RemoveObject(tile->bpId);
    if (tile->pending) {
        // Destroyed later, since this may be running inside that load's own callback, and deleting
        // it here would destroy the object while it is in use.
        IMapTileLoad* pending = tile->pending.release();
        Later([pending] { delete pending; });
    }
    // The serial entry goes first, because erasing by name destroys the record the serial is read
    // from.
    tileBySerial_.erase(tile->serial);
    tiles_.erase(name);
    return true;
}

bool CCMapInstance::SceneEffectAllows() const {
    // Asked only when a water or particle tile is shown, so a changed setting does not touch tiles
    // already on screen.
    const int setting = PerformanceModule::sharePerformance()->GetSceneEffect();
    return setting == 0 || setting == 1;
}

void CCMapInstance::AddToLayer(TerrianSegInfo& tile, eng::Node* node) {
    // This reference belongs to the tile and is given back in ClearRenderTile; it holds the node
    // even when there is no scene to add it to.
    node->retain();
    tile.node = node;
    if (CCGameScene* scene = GetScene()) scene->addToRenderGroup(node, tile.layer, 0, -1);
}

void CCMapInstance::RenderTile(TerrianSegInfo& tile) {
    // Set before any picture is requested, because the picture callback draws only for a tile
    // marked shown, and a loader may answer at once.
    tile.shown = true;
    CCGameScene* scene = GetScene();
    switch (tile.type) {
        case TERRIAN_ANIMATION: {
            eng::Node* node = MapTileVisuals::MakeAnimated(tile.resource);
            node->setAnchorPoint(0, 0);
            const float height = tile.box.max[1] - tile.box.min[1];
            // The node is lowered by the box height, cut to a whole number: y = 800 with a box
            // from 700 to 900 puts it at 600.
            node->setPosition(tile.x, tile.y - static_cast<float>(static_cast<int>(height)));
            node->setScale(tile.scaleX, tile.scaleY);
            node->setRotation(-Degrees(tile.orient));
            if (tile.hasPick) node->setPickMask(static_cast<uint32_t>(tile.pickType));
            AddToLayer(tile, node);
            break;
        }
        case TERRIAN_SPRITE: {
            // Copies for the callback, which may run after the tile, or the whole map, is gone;
            // capturing the tile reference would not be safe.
            const uint64_t serial = tile.serial;
            const std::string name = tile.name;
            const uint64_t self = objectId();
            tile.pending = MapTileVisuals::LoadPicture(tile.resource, [this, self, serial, name](eng::Texture2D* texture,
                                                                                              float sx, float sy) {
                if (!eng::Ref::isLive(self)) return;
                TerrianSegInfo* t = Tile(name);
                // Drops a picture whose tile was deleted, replaced under the same name, hidden or
                // already given a node, and a load that failed.
                if (!t || t->serial != serial || !t->shown || t->node || !texture) return;
                eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
                const int w = static_cast<int>(t->box.max[0] - t->box.min[0]);
                const int h = static_cast<int>(t->box.max[1] - t->box.min[1]);
                if (w > 0 && h > 0) {
                    // Anchor and position shift together, so the sort point does not move the
                    // picture. With w = 100, sx = 30 and x = 500 the anchor is 0.7 and the
                    // position 520; a picture 100 wide then starts at 450, the left edge of a box
                    // centred on 500. An empty box skips the division.
                    sprite->setAnchorPoint((static_cast<float>(w) - sx) / static_cast<float>(w),
                                           (static_cast<float>(h) - sy) / static_cast<float>(h));
                }
                sprite->setPosition(static_cast<float>(w) - sx + t->x - static_cast<float>(w / 2),
                                    static_cast<float>(h) - sy + t->y - static_cast<float>(h / 2));
                sprite->setScale(t->scaleX, t->scaleY);
                sprite->setOpacity(kPackedSpriteOpacity);
                sprite->setRotation(-Degrees(t->orient));
                AddToLayer(*t, sprite);
            });
            break;
        }
        case TERRIAN_WATER:
            // When the scene is absent or the setting forbids effects, the tile still counts as
            // shown but draws nothing.
            if (scene && SceneEffectAllows()) {
                CCWaterEffectManager::SharedWaterEffectMgr()->AddWaterElement(scene, tile.resource,
                                                                              static_cast<int>(tile.x),
                                                                              static_cast<int>(tile.y));
            }
            break;
        case TERRIAN_PARTICLE:
            if (scene && SceneEffectAllows()) {
                eng::Node* node = MapTileVisuals::MakeParticle(tile.resource, scene, tile.layer);
                node->setPosition(tile.x, tile.y);
                node->setScale(tile.scaleX, tile.scaleY);
                node->setRotation(-Degrees(tile.orient));
                AddToLayer(tile, node);
            }
            break;
        default:
            break;
    }
}

void CCMapInstance::ClearRenderTile(TerrianSegInfo& tile) {
    tile.shown = false;
    if (tile.type == TERRIAN_WATER) {
        CCGameScene* scene = GetScene();
        CCWaterEffectManager* water = CCWaterEffectManager::Existing();
        if (scene && water) water->DelWaterElement(scene, tile.resource, static_cast<int>(tile.x), static_cast<int>(tile.y));
    }
    if (tile.pending) {
        // Handed to Later for the same reason as in DelTile: the hide may come from within the
        // load's callback.
        IMapTileLoad* pending = tile.pending.release();
        Later([pending] { delete pending; });
    }
    if (tile.node) {
        tile.node->removeFromParent();
        tile.node->release();
        // Must be null again, or the picture callback would take the tile as already drawn at its
        // next showing.
        tile.node = nullptr;
    }
}
