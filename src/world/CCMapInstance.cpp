// The map instance's frame: the camera box, the broad phase and its pair
// events, scene objects and zones, and what clearing the map undoes.
#include "world/CCMapInstance.h"

#include "app/scene/CCGameScene.h"
#include "diag/Log.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/Scheduler.h"
#include "resource/obj/ResObj.h"
#include "resource/service/IResLoader.h"
#include "world/CCTerrain.h"
#include "world/CCWaterEffect.h"
#include "world/MapTileVisuals.h"

namespace {

// Each group's bit appears only in its partner's mask: the camera (4) pairs with tiles and plain
// objects (8), the main role (16) with zones (32).
constexpr uint16_t kCameraGroup = 4, kCameraMask = 8;
constexpr uint16_t kTileGroup = 8, kTileMask = 4;
constexpr uint16_t kRoleGroup = 16, kRoleMask = 32;
constexpr uint16_t kZoneGroup = 32, kZoneMask = 16;

// The broad phase's user pointer carries the serial number itself, not an address. An event for a
// record that is already gone then merely fails its lookup and no freed memory is read.
void* SerialData(uint64_t serial) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(serial));
}

}  // namespace

// Collects the pair events of a flush; they are handled after the flush, so
// handlers may change the broad phase freely.
class CCMapInstance::SAPListener : public SweepAndPrune::ArraySAP::SAPCommonListner {
public:
    explicit SAPListener(std::vector<PairEvent>* events) : events_(events) {}
    void* OnPairCreate(const void* object0, const void* object1) override {
        Record(true, object0, object1);
        return nullptr;
    }
    void OnPairDelete(const void* object0, const void* object1, void*) override { Record(false, object0, object1); }

private:
    // Only pairs of one record with the camera or main-role box count.
    void Record(bool created, const void* a, const void* b) {
        if ((a == nullptr) == (b == nullptr)) return;
        // The camera and role boxes are registered with a null user pointer, so the non-null side
        // is the record's serial.
        events_->push_back(PairEvent{created, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(a ? a : b))});
    }
    std::vector<PairEvent>* events_;
};

CCMapInstance* CCMapInstance::create(CCGameScene* scene, eng::Scheduler* scheduler) {
    CCMapInstance* map = new CCMapInstance();
    map->sap_ = std::make_unique<SweepAndPrune::ArraySAP>();
    map->listener_ = std::make_unique<SAPListener>(&map->events_);
    map->sap_->SetCommonListner(map->listener_.get());
    map->Init(scene);
    map->setScheduler(scheduler);
    map->autorelease();
    return map;
}

// Clearing may queue frees if a call is still marked as running. Setting the depth to zero lets
// LeaveCall run them now, before the queue is destroyed with the map.
CCMapInstance::~CCMapInstance() {
    unscheduleAllSelectors();
    ClearAllTile();
    calling_ = 0;
    LeaveCall();
}

// Runs free at once when no call is in progress, otherwise keeps it until the outermost LeaveCall.
// This way a receiver or listener that clears the map from its own callback is not freed while its
// method is still on the stack.
void CCMapInstance::Later(std::function<void()> free) {
    if (calling_ > 0) {
        later_.push_back(std::move(free));
    } else {
        free();
    }
}

void CCMapInstance::LeaveCall() {
    if (calling_ > 0) --calling_;
    if (calling_ > 0) return;
    while (!later_.empty()) {
        std::vector<std::function<void()>> frees;
        // Swapped out first, so a free that calls back into the map appends to another list than
        // the one being walked.
        frees.swap(later_);
        for (auto& free : frees) free();
    }
}

void CCMapInstance::Init(CCGameScene* scene) {
    scene_ = scene;
    sceneId_ = scene ? scene->objectId() : 0;
}

// The scene is not retained. Its object id is checked first, so a scene that has died gives null
// instead of a dangling pointer.
CCGameScene* CCMapInstance::GetScene() const {
    return scene_ && eng::Ref::isLive(sceneId_) ? scene_ : nullptr;
}

void CCMapInstance::setScheduler(eng::Scheduler* scheduler) {
    if (scheduler == scheduler_) return;
    unscheduleAllSelectors();
    scheduler_ = scheduler;
    if (scheduler_) scheduler_->scheduleUpdateForTarget(this, 0, false);
}

void CCMapInstance::unscheduleAllSelectors() {
    // The scheduler dies with its frame driver; a map outliving it has nothing to undo.
    eng::FrameDriver* driver = eng::FrameDriver::existing();
    if (scheduler_ && driver && driver->getScheduler() == scheduler_) scheduler_->unscheduleAllForTarget(this);
    scheduler_ = nullptr;
}

// The first call registers the box and stores its id; later ones only move it, and user, group and
// mask no longer matter. If registration fails, the id stays invalid and the next call tries
// again.
void CCMapInstance::MoveBox(uint32_t* id, void* user, const SweepAndPrune::AABB& box, uint16_t group, uint16_t mask) {
    if (*id == SweepAndPrune::kInvalidId) {
        *id = sap_->AddObject(user, box, group, mask);
    } else {
        sap_->UpdateObject(*id, box);
    }
}

// The camera box moves before the flush, so pairs it gains or loses are handled in the same frame.
// The flush only records events; handlers run afterwards in DispatchPairEvents.
void CCMapInstance::update(float) {
    retain();  // a handler may let the map go
    EnterCall();
    if (CCGameScene* scene = GetScene()) {
        const Rectangle& v = scene->getVisibleRect();
        const SweepAndPrune::AABB box{{v.x, v.y, -0.5f}, {v.x + v.width, v.y + v.height, 0.5f}};
        if (terrain_) terrain_->setCameraBox(box);
        // The terrain gets the exact view, while the broad phase gets one widened by kLoadExtent
        // on each side, so records enter before they scroll into sight. The z range of -0.5 to 0.5
        // encloses the object boxes, which lie flat at z = 0.
        const SweepAndPrune::AABB grown{{box.min[0] - kLoadExtent, box.min[1] - kLoadExtent, -0.5f},
                                        {box.max[0] + kLoadExtent, box.max[1] + kLoadExtent, 0.5f}};
        MoveBox(&cameraId_, nullptr, grown, kCameraGroup, kCameraMask);
    }
    sap_->DumpPairs();
    DispatchPairEvents();
    EnsureStep();
    LeaveCall();
    // May destroy the map, so no member may be touched after it.
    release();
}

void CCMapInstance::DispatchPairEvents() {
    std::vector<PairEvent> events;
    // A handler may clear the map, which empties events_; the loop walks its own list.
    events.swap(events_);
    for (const PairEvent& event : events) {
        // Records removed by an earlier handler are gone: their events drop out here.
        auto tile = tileBySerial_.find(event.serial);
        if (tile != tileBySerial_.end()) {
            TerrianSegInfo* info = tile->second;
            if (event.created && !info->shown) RenderTile(*info);
            if (!event.created && info->shown) ClearRenderTile(*info);
            continue;
        }
        auto object = objectBySerial_.find(event.serial);
        if (object == objectBySerial_.end()) continue;
        auto record = objects_.find(object->second);
        if (record == objects_.end()) continue;
        if (event.created) {
            EnterHandling(record->second);
        } else {
            LeaveHandling(record->second);
        }
    }
}

// The active flag makes enters and leaves alternate, so a repeated enter is ignored. It is set
// before the receivers are called, which also stops a handler from entering the same record again.
void CCMapInstance::EnterHandling(SceneObjectInfo& record) {
    if (record.active) return;
    record.active = true;
    // Copied because a handler may delete the record while the loop is still running.
    const int a = record.a, b = record.b;
    const bool zone = record.kind == 2;
    EnterCall();
    // By index: a handler may add receivers, or clear them all.
    for (size_t i = 0; i < receivers_.size(); ++i) {
        if (zone) {
            receivers_[i]->MainRoleEnterZone(a, b);
        } else {
            receivers_[i]->ObjectEnterAOI(a, b);
        }
    }
    LeaveCall();
}

void CCMapInstance::LeaveHandling(SceneObjectInfo& record) {
    if (!record.active) return;
    record.active = false;
    const int a = record.a, b = record.b;
    const bool zone = record.kind == 2;
    EnterCall();
    for (size_t i = 0; i < receivers_.size(); ++i) {
        if (zone) {
            receivers_[i]->MainRoleLeaveZone(a, b);
        } else {
            receivers_[i]->ObjectLeaveAOI(a, b);
        }
    }
    LeaveCall();
}

// Centres a box of one logic tile on the role: with a 120 x 60 tile and the role at (600, 300) it
// spans 540 to 660 and 270 to 330. Zones it enters or leaves are reported by the next update.
void CCMapInstance::SetMainRolePos(float x, float y) {
    const float hx = static_cast<float>(logicW_ / 2), hy = static_cast<float>(logicH_ / 2);
    MoveBox(&roleId_, nullptr, SweepAndPrune::AABB{{x - hx, y - hy, 0}, {x + hx, y + hy, 0}}, kRoleGroup, kRoleMask);
}

void CCMapInstance::SetTileLogicWidth(int w) {
    if (w > 0) logicW_ = w;
}

void CCMapInstance::SetTileLogicHeight(int h) {
    if (h > 0) logicH_ = h;
}

// The extents are half sizes: cx = 100 with hx = 30 covers 70 to 130. Any kind other than 2 is
// stored as 1 and pairs with the camera; kind 2 is a zone and pairs with the main role. The
// returned id is the broad phase's own, and on failure no record is kept.
uint32_t CCMapInstance::CreateObjectInfo(int a, int b, float cx, float cy, float hx, float hy, int kind) {
    SceneObjectInfo record;
    record.kind = kind == 2 ? 2 : 1;
    record.a = a;
    record.b = b;
    record.cx = cx, record.cy = cy, record.hx = hx, record.hy = hy;
    record.serial = NextSerial();
    const SweepAndPrune::AABB box{{cx - hx, cy - hy, 0}, {cx + hx, cy + hy, 0}};
    const bool zone = record.kind == 2;
    record.bpId = sap_->AddObject(SerialData(record.serial), box, zone ? kZoneGroup : kTileGroup,
                                  zone ? kZoneMask : kTileMask);
    if (record.bpId == SweepAndPrune::kInvalidId) return SweepAndPrune::kInvalidId;
    objectBySerial_[record.serial] = record.bpId;
    objects_[record.bpId] = record;
    return record.bpId;
}

bool CCMapInstance::DelObjectInfo(uint32_t id) {
    auto it = objects_.find(id);
    if (it == objects_.end()) return false;
    const uint64_t serial = it->second.serial;
    // The leave comes before the record goes; no flush runs for it.
    LeaveHandling(it->second);
    // Looked up again because a handler may have deleted the record or cleared the map. Box ids
    // are reused, so the serial tells whether this is still the same record.
    it = objects_.find(id);
    if (it == objects_.end() || it->second.serial != serial) return true;  // a handler removed it already
    sap_->RemoveObject(id);
    // The broad phase may still report the end of the pair at the next flush. With the serial gone
    // that event is dropped, so receivers hear of the leave once.
    objectBySerial_.erase(serial);
    objects_.erase(it);
    return true;
}

bool CCMapInstance::IsObjectActive(uint32_t id) const {
    auto it = objects_.find(id);
    return it != objects_.end() && it->second.active;
}

// Shares the active flag with the pair events, so a later event for a record already entered here
// tells the receivers nothing.
void CCMapInstance::SceneObjectEnterAOI(uint32_t id) {
    auto it = objects_.find(id);
    if (it != objects_.end()) EnterHandling(it->second);
}

void CCMapInstance::SceneObjectLeaveAOI(uint32_t id) {
    auto it = objects_.find(id);
    if (it != objects_.end()) LeaveHandling(it->second);
}

// The map takes the receiver over and calls its Free when the tiles are cleared.
void CCMapInstance::SetObjectAOICallback(ITerrianObjectAOICallBack* receiver) {
    if (receiver) receivers_.push_back(receiver);
}

void CCMapInstance::FreeReceivers() {
    std::vector<ITerrianObjectAOICallBack*> leaving;
    // Emptying the list first also ends a notification loop that is still running, as it checks
    // the size before each step.
    leaving.swap(receivers_);
    for (ITerrianObjectAOICallBack* receiver : leaving) Later([receiver] { receiver->Free(); });
}

void CCMapInstance::ClearAllTile() {
    FreeReceivers();  // first: what follows tells nobody
    CancelAsyncLoad();
    AbortEnsure();
    if (IMapEnsureListner* listener = ensureListener_) {
        ensureListener_ = nullptr;
        Later([listener] { listener->Free(); });
    }
    for (auto& [name, tile] : tiles_) {
        if (tile->shown) ClearRenderTile(*tile);
        if (tile->pending) {
            // Taken out of the tile because tiles_.clear() would destroy the load at once,
            // possibly inside a call that is still running.
            IMapTileLoad* pending = tile->pending.release();
            Later([pending] { delete pending; });
        }
    }
    tiles_.clear();
    objects_.clear();
    tileBySerial_.clear();
    objectBySerial_.clear();
    events_.clear();
    // A fresh broad phase: no box of the old map can report anything.
    sap_ = std::make_unique<SweepAndPrune::ArraySAP>();
    sap_->SetCommonListner(listener_.get());
    // These ids belonged to the old broad phase. Once invalid, they make MoveBox register both
    // boxes anew.
    cameraId_ = roleId_ = SweepAndPrune::kInvalidId;
    if (terrain_) {
        terrain_->removeFromParent();
        terrain_->release();
        terrain_ = nullptr;
    }
    walk_.Clear();
    if (CCGameScene* scene = GetScene()) {
        if (CCWaterEffectManager* water = CCWaterEffectManager::Existing()) water->DelSceneWaterEffect(scene);
    }
    sceneW_ = sceneH_ = tileSize_ = 0;
    miniW_ = miniH_ = 0;
    miniRes_.clear();
    background_.clear();
    ensurePaths_.clear();
    path_.clear();
}

// ClearAllTile resets these values and those of SetSceneInfo, so a new map's are set after the
// clear.
void CCMapInstance::SetMiniMapInfo(int w, int h, const std::string& res) {
    miniW_ = w;
    miniH_ = h;
    miniRes_ = res;
}

void CCMapInstance::SetSceneInfo(int w, int h, int tileSize) {
    sceneW_ = w;
    sceneH_ = h;
    tileSize_ = tileSize;
}
