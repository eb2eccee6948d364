#pragma once
// One loaded world map in a game scene: it reads a map file into terrain,
// decoration tiles and a walk grid, shows exactly the tiles whose boxes touch
// the camera box grown by 128 pixels, tracks script-made objects and zones
// through a sweep-and-prune broad phase, answers walk-grid queries and path
// searches, and after a load makes sure every resource it needs is present.
//
// World y grows upward; the file's y grows downward (y_world = H - y_file).
// Logic cells (the walk grid, zone queries, paths) are GetLogicTileWidth() x
// GetLogicTileHeight() pixels, addressed from 0.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/Ref.h"
#include "world/AStarFindPath.h"
#include "world/ArraySAP.h"
#include "world/MapCallbacks.h"
#include "world/MapFile.h"

namespace eng {
class Node;
class Scheduler;
}
class CCGameScene;
class CCTerrain;
class IMapTileLoad;

// Tile types.
enum TerrianType : int32_t {
    TERRIAN_ANIMATION = 1,  // a sprite running the resource's animation "*"
    TERRIAN_RES_ONLY = 2,   // nothing shown; ensured
    TERRIAN_SPRITE = 3,     // the packed sprite's first picture
    TERRIAN_WATER = 4,      // a water element
    TERRIAN_PARTICLE = 5,   // a particle system
};

struct TerrianSegInfo {
    int aoiKind = 0;
    SweepAndPrune::AABB box{};
    bool hasBox = false;
    uint32_t bpId = SweepAndPrune::kInvalidId;
    int type = 0;
    std::string name, resource;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float orient[4] = {0, 0, 0, 1};  // quaternion x, y, z, w
    int layer = 0;
    int showLevel = 1;
    bool shown = false;
    eng::Node* node = nullptr;  // retained while shown
    std::unique_ptr<IMapTileLoad> pending;
    bool hasPick = false;
    int pickType = 0;
    std::string pickInfo;
    uint64_t serial = 0;
};

struct SceneObjectInfo {
    int kind = 1;  // 1 object, 2 zone
    int a = 0, b = 0;
    float cx = 0, cy = 0, hx = 0, hy = 0;
    bool active = false;
    uint32_t bpId = SweepAndPrune::kInvalidId;
    uint64_t serial = 0;
};

class IMapInstance {
public:
    virtual ~IMapInstance() = default;
    virtual void Init(CCGameScene* scene) = 0;
    virtual void SetMainRolePos(float x, float y) = 0;
    virtual void SetTileLogicWidth(int w) = 0;
    virtual void SetTileLogicHeight(int h) = 0;
    virtual void SetUseZoneInfo(bool on) = 0;
    virtual int GetLogicTileWidth() const = 0;
    virtual int GetLogicTileHeight() const = 0;
    virtual TerrianSegInfo* CreateTile(int type, const std::string& name, const std::string& resource) = 0;
    virtual bool DelTile(const std::string& name) = 0;
    virtual void ClearAllTile() = 0;
    virtual void AsyncLoadTerrianFile(const std::string& path, ITerrianLoadCallBack* callback) = 0;
    virtual void CancelAsyncLoad() = 0;
    virtual int GetZoneInfo(int x, int y) const = 0;
    virtual uint32_t CreateObjectInfo(int a, int b, float cx, float cy, float hx, float hy, int kind) = 0;
    virtual bool DelObjectInfo(uint32_t id) = 0;
    virtual bool IsObjectActive(uint32_t id) const = 0;
    virtual void SetObjectAOICallback(ITerrianObjectAOICallBack* receiver) = 0;
    virtual bool FindWay(int x0, int y0, int x1, int y1, std::vector<AStar::Point>& out, float stop) = 0;
    virtual int GetSceneHeight() const = 0;
    virtual int GetSceneWidth() const = 0;
    virtual int GetTileSize() const = 0;
};

class CCMapInstance : public eng::Ref, public IMapInstance {
public:
    static constexpr float kLoadExtent = 128;
    static constexpr uint16_t kMapFilePriority = 65506;
    static constexpr uint16_t kTilePriority = 65500;
    static constexpr uint16_t kEnsurePriority = 65509;
    static constexpr int kMaxEnsureInFlight = 50;
    static constexpr int kTerrainGroup = 30;
    static constexpr uint8_t kPackedSpriteOpacity = 178;

    // Autoreleased; scheduled on scheduler (retained) to update every frame.
    static CCMapInstance* create(CCGameScene* scene, eng::Scheduler* scheduler);
    ~CCMapInstance() override;
    const char* ScriptTypeName() const override { return "CCMapInstance"; }

    void setScheduler(eng::Scheduler* scheduler);
    void unscheduleAllSelectors();
    void update(float dt) override;

    // --- IMapInstance ---
    void Init(CCGameScene* scene) override;
    void SetMainRolePos(float x, float y) override;
    // Non-positive sizes are ignored.
    void SetTileLogicWidth(int w) override;
    void SetTileLogicHeight(int h) override;
    void SetUseZoneInfo(bool on) override { useZoneInfo_ = on; }
    int GetLogicTileWidth() const override { return logicW_; }
    int GetLogicTileHeight() const override { return logicH_; }
    TerrianSegInfo* CreateTile(int type, const std::string& name, const std::string& resource) override;
    bool SetTileBox(const std::string& name, const SweepAndPrune::AABB& box);
    bool SetTileScale(const std::string& name, float sx, float sy);
    bool SetTileOrient(const std::string& name, const float quaternion[4]);
    bool SetTilePosition(const std::string& name, float x, float y);
    bool SetTileOutLayer(const std::string& name, int layer);
    bool SetTileShowLevel(const std::string& name, int level);
    void SetEditorMode(bool on) { editorMode_ = on; }
    void SetCurShowLevel(int level) { curShowLevel_ = level; }
    int GetCurShowLevel() const { return curShowLevel_; }
    bool SetTilePickInfo(const std::string& name, int type, const std::string& info);
    int GetPickObject(float x, float y, int type);
    // Runs a shown tile's hiding itself, then removes it; true also for an unknown name.
    bool DelTile(const std::string& name) override;
    void ClearAllTile() override;
    // Clears everything, then reads the map file; callback (owned) hears the end.
    void AsyncLoadTerrianFile(const std::string& path, ITerrianLoadCallBack* callback) override;
    // The same with a listener (owned) for the ensure phase that follows.
    void AsyncLoadTerrianFile(const std::string& path, ITerrianLoadCallBack* callback, IMapEnsureListner* ensure);
    void CancelAsyncLoad() override;
    int GetZoneInfo(int x, int y) const override;
    bool IsBlock(int x, int y) const { return (GetZoneInfo(x, y) & AStarFindPath::kBlocked) != 0; }
    bool IsSafeArea(int x, int y) const { return (GetZoneInfo(x, y) & AStarFindPath::kSafeArea) != 0; }
    bool IsShadowArea(int x, int y) const { return (GetZoneInfo(x, y) & AStarFindPath::kShadowArea) != 0; }
    uint32_t CreateObjectInfo(int a, int b, float cx, float cy, float hx, float hy, int kind) override;
    // Runs an active record's leave handling itself, then removes it.
    bool DelObjectInfo(uint32_t id) override;
    bool IsObjectActive(uint32_t id) const override;
    void SetObjectAOICallback(ITerrianObjectAOICallBack* receiver) override;
    // Forces the enter or leave handling of a record.
    void SceneObjectEnterAOI(uint32_t id);
    void SceneObjectLeaveAOI(uint32_t id);
    // Points from start to end (the search's points reversed), logic cells.
    bool FindWay(int x0, int y0, int x1, int y1, std::vector<AStar::Point>& out, float stop) override;
    bool IsStraightLine(float x0, float y0, float x1, float y1) const;
    void FindStraightEnd(float x, float y, float dx, float dy, float length, float* outX, float* outY) const;
    int GetSceneHeight() const override { return sceneH_; }
    int GetSceneWidth() const override { return sceneW_; }
    int GetTileSize() const override { return tileSize_; }
    int GetMiniMapWidth() const { return miniW_; }
    int GetMiniMapHeight() const { return miniH_; }
    const std::string& GetMiniMapRes() const { return miniRes_; }
    const std::string& GetMiniMapBaseRes() const { return miniBaseRes_; }
    void SetMiniMapInfo(int w, int h, const std::string& res);
    void SetSceneInfo(int w, int h, int tileSize);
    void SetBackGroundInfo(const std::string& name) { background_ = name; }
    const std::string& GetBackGroundName() const { return background_; }
    // Adds a path (normalised) to the list the ensure phase checks.
    void AddSceneResInfo(const std::string& path);

    // --- For the loader and tests ---
    // Builds the map from a read file.
    void AnalyseMapInfo(const MapFile& map);
    void OnMapFileLoaded(uint64_t token, const uint8_t* data, size_t size, bool ok);
    void OnEnsureFinished(uint64_t token, int result, uint32_t length);
    CCTerrain* GetTerrain() const { return terrain_; }
    CCGameScene* GetScene() const;
    const TerrianSegInfo* FindTile(const std::string& name) const;
    size_t TileCount() const { return tiles_.size(); }
    const std::vector<std::string>& EnsureList() const { return ensurePaths_; }
    bool IsEnsureActive() const { return ensureActive_; }
    const std::string& LoadedPath() const { return path_; }

private:
    CCMapInstance() = default;
    struct PairEvent {
        bool created;
        uint64_t serial;
    };
    class SAPListener;
    class MapFileLoader;
    class EnsureLoader;

    uint64_t NextSerial() { return ++serials_; }
    void MoveBox(uint32_t* id, void* user, const SweepAndPrune::AABB& box, uint16_t group, uint16_t mask);
    void DispatchPairEvents();
    void EnterHandling(SceneObjectInfo& record);
    void LeaveHandling(SceneObjectInfo& record);
    void RenderTile(TerrianSegInfo& tile);
    void ClearRenderTile(TerrianSegInfo& tile);
    void PlaceTileNode(TerrianSegInfo& tile, eng::Node* node);
    void AddToLayer(TerrianSegInfo& tile, eng::Node* node);
    void ApplyTileTransform(TerrianSegInfo& tile);
    TerrianSegInfo* Tile(const std::string& name);
    void LoadTerrainData(const SGlobalTerrainData& description, const std::vector<SGridInfo>& grid);
    void StartEnsure();
    void EnsureStep();
    void ReportEnsure(bool ok);
    void AbortEnsure();
    void FreeReceivers();
    bool WalkStraight(float x0, float y0, float dx, float dy, float length, float* outX, float* outY) const;
    bool SceneEffectAllows() const;
    // Outbound calls may reach code that frees what is calling: frees wait until none runs.
    void Later(std::function<void()> free);
    void EnterCall() { ++calling_; }
    void LeaveCall();

    CCGameScene* scene_ = nullptr;
    uint64_t sceneId_ = 0;
    eng::Scheduler* scheduler_ = nullptr;
    std::unique_ptr<SweepAndPrune::ArraySAP> sap_;
    std::unique_ptr<SAPListener> listener_;
    std::vector<PairEvent> events_;
    uint32_t cameraId_ = SweepAndPrune::kInvalidId;
    uint32_t roleId_ = SweepAndPrune::kInvalidId;
    uint64_t serials_ = 0;
    std::map<std::string, std::unique_ptr<TerrianSegInfo>> tiles_;
    std::map<uint32_t, SceneObjectInfo> objects_;
    std::unordered_map<uint64_t, TerrianSegInfo*> tileBySerial_;  // into tiles_
    std::unordered_map<uint64_t, uint32_t> objectBySerial_;
    std::vector<ITerrianObjectAOICallBack*> receivers_;
    CCTerrain* terrain_ = nullptr;  // retained
    AStarFindPath walk_;
    int sceneW_ = 0, sceneH_ = 0, tileSize_ = 0;
    int miniW_ = 0, miniH_ = 0;
    std::string miniRes_, miniBaseRes_, background_;
    int logicW_ = 32, logicH_ = 32;
    bool useZoneInfo_ = true;
    bool editorMode_ = false;
    int curShowLevel_ = 10;
    std::string path_;
    // The pending map-file request.
    uint64_t loadRequest_ = 0;
    uint64_t loadToken_ = 0;
    ITerrianLoadCallBack* loadCallback_ = nullptr;
    // The ensure phase.
    IMapEnsureListner* ensureListener_ = nullptr;
    std::vector<std::string> ensurePaths_;
    struct EnsureEntry {
        int32_t size;
        std::string name, md5;
    };
    std::vector<EnsureEntry> ensureEntries_;
    std::vector<uint64_t> ensureRequests_;
    bool ensureActive_ = false;
    uint64_t ensureToken_ = 0;
    size_t ensureIssued_ = 0;
    int ensureInFlight_ = 0, ensureDone_ = 0, ensureObtained_ = 0;
    int64_t bytesTotal_ = 0, bytesDone_ = 0;
    int calling_ = 0;
    std::vector<std::function<void()>> later_;
};
