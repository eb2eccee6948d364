// Loading a map: the map-file request, building terrain, tiles, water and the
// walk grid from the file, and the ensure phase that fetches what is missing.
#include <cmath>
#include <cstdlib>

#include "app/scene/CCGameScene.h"
#include "diag/Log.h"
#include "resource/ResLoadInfo.h"
#include "resource/obj/ResObj.h"
#include "resource/service/IResLoader.h"
#include "resource/service/IResourceLoadListner.h"
#include "resource/service/ResService.h"
#include "world/CCMapInstance.h"
#include "world/CCTerrain.h"
#include "world/CCWaterEffect.h"

namespace {

constexpr double kMiB = 1048576.0;
constexpr float kDegreesToRadians = 0.017453292f;
// Result code 9 counts as obtained along with success.
constexpr int32_t kResultObtainedToo = 9;

// Rounds up for a non-negative a and a positive b, and b must not be zero. The 64-bit parameters
// keep the sum from overflowing when callers pass int sizes. A map 1000 wide with tiles of 64
// gives 1063 / 64 = 16 columns, where plain division would give 15 and lose the last strip.
int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// Parses a decimal cell number 0-65535; false for anything else.
bool CellNumber(const std::string& text, int* out) {
    // Five digits at most keeps strtol far from overflow, and the digit test refuses the signs and
    // blanks strtol would accept. "00007" reads as 7, while "65536" passes this line and falls at
    // the range check. On false, *out stays as it was.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > 65535) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

// The map file's request: reaches the map only while it is the map's current load.
class CCMapInstance::MapFileLoader final : public IResourceLoadListner {
public:
    // The object id is copied now because map_ may dangle by the time the answer comes; the id can
    // be checked without touching the pointer.
    MapFileLoader(CCMapInstance* map, uint64_t token) : map_(map), mapId_(map->objectId()), token_(token) {}
    void OperationCompleted(unsigned long long, ResLoadInfo& info) override {
        if (!eng::Ref::isLive(mapId_)) return;
        map_->OnMapFileLoaded(token_, info.data, info.len, info.result == RES_LOAD_SUCCESS);
    }
    void Free() override { delete this; }

private:
    // Private, so the loader can only live on the heap and ends through Free.
    ~MapFileLoader() = default;
    CCMapInstance* map_;
    uint64_t mapId_;
    uint64_t token_;
};

// One ensured file.
class CCMapInstance::EnsureLoader final : public IResourceLoadListner {
public:
    EnsureLoader(CCMapInstance* map, uint64_t token) : map_(map), mapId_(map->objectId()), token_(token) {}
    void OperationCompleted(unsigned long long, ResLoadInfo& info) override {
        // Set before the map is told, so that the Free that follows does not report the same file
        // again; a second report would lower the in-flight count and raise the done count twice.
        answered_ = true;
        if (eng::Ref::isLive(mapId_)) map_->OnEnsureFinished(token_, info.result, info.len);
    }
    void Free() override {
        // Dropped unanswered: it still counts as done, not obtained.
        if (!answered_ && eng::Ref::isLive(mapId_)) map_->OnEnsureFinished(token_, RES_LOAD_FAILED, 0);
        delete this;
    }

private:
    ~EnsureLoader() = default;
    CCMapInstance* map_;
    uint64_t mapId_;
    uint64_t token_;
    bool answered_ = false;
};

void CCMapInstance::AsyncLoadTerrianFile(const std::string& path, ITerrianLoadCallBack* callback) {
    AsyncLoadTerrianFile(path, callback, nullptr);
}

void CCMapInstance::AsyncLoadTerrianFile(const std::string& path, ITerrianLoadCallBack* callback,
                                         IMapEnsureListner* ensure) {
    ClearAllTile();
    ensureListener_ = ensure;
    loadCallback_ = callback;
    path_ = path;
    // The new number makes every earlier request stale: OnMapFileLoaded drops an answer whose
    // token is not the current one.
    const uint64_t token = ++loadToken_;
    loadRequest_ = ResObj::Loader()->RequestAsyncLoad(path.c_str(), new MapFileLoader(this, token), kMapFilePriority,
                                                      RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, "");
}

void CCMapInstance::CancelAsyncLoad() {
    ++loadToken_;  // whatever is still under way reaches nobody
    if (loadRequest_) ResObj::Loader()->AbortAsyncLoad(loadRequest_);
    loadRequest_ = 0;
    if (loadCallback_) {
        // Taken out of the member first, so nothing else can free or call it. A cancelled load
        // frees its callback without calling LoadTerrianFinish.
        ITerrianLoadCallBack* callback = loadCallback_;
        loadCallback_ = nullptr;
        Later([callback] { callback->Free(); });
    }
}

void CCMapInstance::OnMapFileLoaded(uint64_t token, const uint8_t* data, size_t size, bool ok) {
    if (token != loadToken_) return;
    loadRequest_ = 0;
    // The handlers called below may drop the last outside reference to the map; this one keeps the
    // members valid until the release at the end.
    retain();
    EnterCall();
    MapFile map;
    // This text is logged when ok is false, since ReadMapFile is then not called to set its own.
    std::string error = "the file could not be read";
    if (ok && ReadMapFile(data, size, logicW_, logicH_, map, error)) {
        AnalyseMapInfo(map);
    } else {
        // The map stays empty; the load still ends as usual.
        CCLog(1, "CCMapInstance: map file %s refused: %s", path_.c_str(), error.c_str());
        // With no paths left, StartEnsure has nothing to fetch and ends the phase at once, so the
        // ensure listener still hears an end after a refused file.
        ensurePaths_.clear();
    }
    if (ITerrianLoadCallBack* callback = loadCallback_) {
        // Cleared before the call, because the handler may start another load and store its own
        // callback here; clearing afterwards would lose that one.
        loadCallback_ = nullptr;
        callback->LoadTerrianFinish();
        Later([callback] { callback->Free(); });
    }
    // A handler that started another load or cleared the map owns what follows.
    if (token == loadToken_) StartEnsure();
    LeaveCall();
    release();
}

void CCMapInstance::LoadTerrainData(const SGlobalTerrainData& description, const std::vector<SGridInfo>& grid) {
    // The terrain is made once and kept with its own reference; later loads set up the same object
    // again and only change its description and grid.
    if (!terrain_) {
        terrain_ = CCTerrain::create();
        terrain_->retain();
        terrain_->setLoadExtent(kLoadExtent);
        if (CCGameScene* scene = GetScene()) scene->addToRenderGroup(terrain_, kTerrainGroup, 0, -1);
    }
    terrain_->setup(description);
    terrain_->loadgrid(grid.data(), static_cast<int>(grid.size()));
}

// Turns the parsed file into live state: scene sizes first, then terrain, tiles and walk grid. The
// file measures y downwards from the top and the world upwards from the bottom, hence the repeated
// h - y. The tile size must not be zero, as the column and row counts divide by it.
void CCMapInstance::AnalyseMapInfo(const MapFile& map) {
    const MapSceneInfo& s = map.scene;
    const int w = s.width, h = s.height, t = s.tileSize;
    SetSceneInfo(w, h, t);
    CCWaterEffectManager::SharedWaterEffectMgr()->UpdateSenceInfo(w, h);
    if (!map.miniMap.resource.empty()) SetMiniMapInfo(map.miniMap.width, map.miniMap.height, map.miniMap.resource);
    if (!map.background.name.empty()) SetBackGroundInfo(map.background.name);

    SGlobalTerrainData d;
    d.columns = static_cast<int32_t>(CeilDiv(w, t));
    d.rows = static_cast<int32_t>(CeilDiv(h, t));
    d.cellSize = t;
    d.quarterCell = t / 4;
    d.flags = 1;
    d.slicePrefix = s.slicePrefix;
    if (!s.brushList.empty()) d.brushNames = SplitText(s.brushList, ',');
    for (const SGridInfo& g : map.grids) {
        // Only cells with one of the two low flag bits set add a slice to the files to ensure; the
        // terrain itself still receives the whole grid.
        if (!(g.flags & 3)) continue;
        if (std::optional<std::string> slice = d.generateSliceName(g.x, g.y, g.flags)) ensurePaths_.push_back(*slice);
    }
    LoadTerrainData(d, map.grids);

    // The record's fields straight onto the new tile (the named setters would look it up each time).
    const auto place = [&](TerrianSegInfo* tile, const TileSpriteInfo& r, float x, float y) {
        tile->layer = r.layer;
        tile->x = x;
        tile->y = y;
        tile->scaleX = r.scaleX;
        tile->scaleY = r.scaleY;
        // A turn about z is stored as a quaternion, which takes half the angle. For 90 degrees
        // both the sine and the cosine are about 0.7071, and Degrees in the tile code turns that
        // back into 90.
        const float half = static_cast<float>(r.rotation) * kDegreesToRadians / 2;
        tile->orient[0] = tile->orient[1] = 0;
        tile->orient[2] = std::sin(half);
        tile->orient[3] = std::cos(half);
        // Flipping y swaps the edges, so y1 gives the minimum. With h = 1000, y0 = 100 and y1 =
        // 300 the box runs from 700 to 900; keeping the file's order would put the minimum above
        // the maximum.
        tile->box = SweepAndPrune::AABB{{static_cast<float>(r.x0), static_cast<float>(h - r.y1), 0},
                                        {static_cast<float>(r.x1), static_cast<float>(h - r.y0), 0}};
        tile->hasBox = true;
        // The broad phase carries the tile's serial rather than its address. The 8 and 4 match the
        // group and mask SetTileBox passes and must change together with them.
        MoveBox(&tile->bpId, reinterpret_cast<void*>(static_cast<uintptr_t>(tile->serial)), tile->box, 8, 4);
    };
    for (size_t i = 0; i < map.sprites.size(); ++i) {
        const TileSpriteInfo& r = map.sprites[i];
        // The number is the record's place in the file counted from 1, so a record that yields no
        // tile leaves a gap and does not shift later names.
        TerrianSegInfo* tile = CreateTile(r.type, "ter_sprite_" + std::to_string(i + 1), r.resource);
        if (!tile) continue;
        // Added in 64 bits so two large int coordinates cannot overflow. The halves are whole
        // numbers: 10 and 21 give 15.
        const int64_t cx = (static_cast<int64_t>(r.x0) + r.x1) / 2, cy = (static_cast<int64_t>(r.y0) + r.y1) / 2;
        place(tile, r, static_cast<float>(cx), static_cast<float>(h - cy));
    }
    for (size_t i = 0; i < map.particles.size(); ++i) {
        const TileSpriteInfo& r = map.particles[i];
        TerrianSegInfo* tile = CreateTile(r.type, "ter_partical_" + std::to_string(i + 1), r.resource);
        if (!tile) continue;
        // A particle stands at its own point, not at the centre of its box; the box only decides
        // when it shows.
        place(tile, r, static_cast<float>(r.px), static_cast<float>(h - r.py));
        tile->showLevel = r.showLevel;
    }
    CCWaterEffectManager* water = CCWaterEffectManager::SharedWaterEffectMgr();
    CCGameScene* scene = GetScene();
    for (size_t i = 0; i < map.waters.size(); ++i) {
        const WaterObjectData& wd = map.waters[i];
        // Without a scene the effect is not created, but the water's tiles are still recorded
        // below.
        if (scene) {
            water->CreateWaterEffect(scene, wd.name, wd.param);
            water->SetWaterSpeedRadio(scene, wd.name, wd.speed);
        }
        // The cells come as "3,4;5,6". Empty pieces, such as the one after a closing semicolon,
        // are passed over silently; malformed ones are logged and the rest still load.
        for (const std::string& pair : SplitText(wd.cells, ';')) {
            if (pair.empty()) continue;
            const std::vector<std::string> xy = SplitText(pair, ',');
            int x = 0, y = 0;
            if (xy.size() != 2 || !CellNumber(xy[0], &x) || !CellNumber(xy[1], &y)) {
                CCLog(3, "CCMapInstance: water %s skips the cell \"%s\"", wd.name.c_str(), pair.c_str());
                continue;
            }
            const std::string name =
                "ter_water_" + std::to_string(i + 1) + "_" + std::to_string(x) + "_" + std::to_string(y);
            // A cell listed twice builds the same name, so CreateTile gives null and the repeat is
            // dropped.
            if (!CreateTile(TERRIAN_WATER, name, wd.name)) continue;
            const float tx = static_cast<float>(t) * static_cast<float>(x);
            const float ty = static_cast<float>(t) * static_cast<float>(y);
            // Cell rows count from the top. With tiles of 64 and h = 1000, cell 3,4 covers x 192
            // to 256 and y 680 to 744.
            SetTileBox(name, SweepAndPrune::AABB{{tx, static_cast<float>(h) - ty - static_cast<float>(t), 0},
                                                 {tx + static_cast<float>(t), static_cast<float>(h) - ty, 0}});
            // For water the position holds the cell indices, not pixels: RenderTile and
            // ClearRenderTile hand them to the water manager as they are.
            SetTilePosition(name, static_cast<float>(x), static_cast<float>(y));
        }
    }
    if (!map.zoneGrid.empty()) {
        walk_.Init(map.zoneGrid.data(), map.zoneColumns, map.zoneRows, map.zoneGrid.size());
    } else {
        walk_.Clear();  // no walk grid: every cell reads blocked
    }
}

// --- The ensure phase ---

void CCMapInstance::StartEnsure() {
    AbortEnsure();
    ensureActive_ = true;
    // Read after AbortEnsure, which has just raised the number; a token taken earlier would
    // already be stale.
    const uint64_t token = ensureToken_;
    ResService* service = ResService::sharedResService();
    std::vector<std::string> fetch;
    if (!ensurePaths_.empty()) service->BathEnsureFileList2(ensurePaths_, fetch);
    ensurePaths_.clear();
    for (const std::string& path : fetch) {
        DiffSourceInfo info;
        // A path without a diff record is left out of both the file count and the byte total, so
        // it cannot hold up the end of the phase.
        if (!service->GetDiffSouceInfo(path, info)) continue;
        ensureEntries_.push_back(EnsureEntry{info.size, path, info.md5});
        bytesTotal_ += info.size;
    }
    service->ResetCalculateData();
    // Nothing to fetch counts as success and is reported right here, without waiting for
    // EnsureStep.
    if (ensureEntries_.empty() && token == ensureToken_) ReportEnsure(true);
}

// Tops the running requests up to the limit, then reports progress. It must be called repeatedly,
// since a finished file does not start the next one itself.
void CCMapInstance::EnsureStep() {
    if (!ensureActive_ || ensureEntries_.empty()) return;
    const uint64_t token = ensureToken_;
    IResLoader* loader = ResObj::Loader();
    while (ensureIssued_ < ensureEntries_.size() && ensureInFlight_ < kMaxEnsureInFlight) {
        // The index and the in-flight count move before the request goes out, because the loader
        // may answer inside the call and OnEnsureFinished then lowers the count.
        const EnsureEntry& entry = ensureEntries_[ensureIssued_++];
        ++ensureInFlight_;
        const uint64_t id = loader->RequestAsyncLoad(entry.name.c_str(), new EnsureLoader(this, token), kEnsurePriority,
                                                     RES_REQUEST_PACK_OR_HTTP, RES_HTTP_RETRY_6, entry.md5);
        if (token != ensureToken_) return;  // answered at once and the phase ended
        if (id) ensureRequests_.push_back(id);
    }
    if (!ensureActive_ || ensureDone_ >= static_cast<int>(ensureEntries_.size()) || !ensureListener_) return;
    ResService* service = ResService::sharedResService();
    // The overall speed weighs four times the current one, which steadies the figure: 1000 and 500
    // give 900.
    const double rate = 0.8 * service->GetGloablSpeed() + 0.2 * service->GetCurrentSpeed();
    EnterCall();
    ensureListener_->EnsureProgress(rate, static_cast<double>(bytesDone_) / kMiB, static_cast<double>(bytesTotal_) / kMiB,
                                    ensureDone_, static_cast<int>(ensureEntries_.size()));
    LeaveCall();
}

void CCMapInstance::OnEnsureFinished(uint64_t token, int result, uint32_t length) {
    if (token != ensureToken_ || !ensureActive_) return;
    --ensureInFlight_;
    ++ensureDone_;
    // A failed file counts as done but adds no bytes, so the byte progress can end below its
    // total. With five files and four obtained, the phase ends and reports false.
    if (result == RES_LOAD_SUCCESS || result == kResultObtainedToo) {
        ++ensureObtained_;
        bytesDone_ += length;
    }
    if (ensureDone_ >= static_cast<int>(ensureEntries_.size())) ReportEnsure(ensureDone_ == ensureObtained_);
}

// Closes the phase completely before the listener runs. The raised token stops a loop still
// running in EnsureStep, and the emptied member lets the handler start a new load with its own
// listener.
void CCMapInstance::ReportEnsure(bool ok) {
    ensureActive_ = false;
    ensureRequests_.clear();
    ++ensureToken_;
    IMapEnsureListner* listener = ensureListener_;
    ensureListener_ = nullptr;
    if (!listener) return;
    EnterCall();
    listener->EnsureFinished(ok);
    Later([listener] { listener->Free(); });
    LeaveCall();
}

void CCMapInstance::AbortEnsure() {
    ++ensureToken_;  // late answers of the old phase count for nothing
    IResLoader* loader = ResObj::Loader();
    // An abort may free a loader that has not answered, and its Free reports a failure. The token
    // raised above makes that report void; otherwise it could reach ReportEnsure, which clears the
    // very list being walked.
    for (uint64_t id : ensureRequests_) loader->AbortAsyncLoad(id);
    ensureRequests_.clear();
    ensureEntries_.clear();
    ensureIssued_ = 0;
    ensureInFlight_ = ensureDone_ = ensureObtained_ = 0;
    bytesTotal_ = bytesDone_ = 0;
    ensureActive_ = false;
}
