// The map instance: tiles shown and hidden with the camera, objects and zones
// entering and leaving, handlers that change the map while it reports, the
// walk grid, and loads that are refused, replaced or abandoned.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "MapFileWriter.h"
#include "app/scene/CCGameScene.h"
#include "app/scene/CCRenderGroup.h"
#include "diag/PerformanceModule.h"
#include "eng/FrameDriver.h"
#include "eng/LookAtCamera.h"
#include "eng/Scheduler.h"
#include "render/RenderTestSupport.h"
#include "resource/resobj_support.h"
#include "resource/service/ResService.h"
#include "world/CCMapInstance.h"
#include "world/CCWaterEffect.h"

namespace {

using maptest::MapFileBytes;
using maptest::PayloadWriter;

// What the callbacks record, kept outside the receiver so that it can still be read after the
// receiver has deleted itself.
struct Events {
    std::vector<std::string> lines;
    std::function<void(const std::string&, int, int)> hook;
    int freed = 0;
};

// Has to be created with new, since Free deletes it. The Events it points to must outlive it,
// because Free still writes the count there.
class Receiver final : public ITerrianObjectAOICallBack {
public:
    explicit Receiver(Events* events) : events_(events) {}
    void ObjectEnterAOI(int a, int b) override { Note("enter", a, b); }
    void ObjectLeaveAOI(int a, int b) override { Note("leave", a, b); }
    void MainRoleEnterZone(int a, int b) override { Note("zone-enter", a, b); }
    void MainRoleLeaveZone(int a, int b) override { Note("zone-leave", a, b); }
    void Free() override {
        ++events_->freed;
        delete this;
    }

private:
    // The line is stored before the hook runs, so events caused by the hook's own changes to the
    // map come after the one that triggered them.
    void Note(const char* what, int a, int b) {
        events_->lines.push_back(std::string(what) + " " + std::to_string(a) + "," + std::to_string(b));
        if (events_->hook) events_->hook(what, a, b);
    }
    Events* events_;
};

class LoadDone final : public ITerrianLoadCallBack {
public:
    explicit LoadDone(int* calls) : calls_(calls) {}
    void LoadTerrianFinish() override { ++*calls_; }
    void Free() override { delete this; }

private:
    int* calls_;
};

// Progress and result go into one list, so the tests can check their order too. The three double
// arguments are ignored.
class EnsureDone final : public IMapEnsureListner {
public:
    explicit EnsureDone(std::vector<std::string>* out) : out_(out) {}
    void EnsureProgress(double, double, double, int done, int total) override {
        out_->push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void EnsureFinished(bool ok) override { out_->push_back(ok ? "ensured true" : "ensured false"); }
    void Free() override { delete this; }

private:
    std::vector<std::string>* out_;
};

// Runs a real map instance and scene over a fake loader. Nothing advances by itself: a test moves
// the camera, calls Update and completes requests by hand, then looks at the events and the
// loader's request list.
class MapInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResObj::SetLoader(&loader);
        scene = CCGameScene::create();
        scene->retain();
        map = CCMapInstance::create(scene, eng::FrameDriver::shared()->getScheduler());
        map->retain();
        map->SetObjectAOICallback(new Receiver(&events));
    }
    void TearDown() override {
        // A test that releases the map itself sets the pointer to null, which keeps it from being
        // released twice.
        if (map) map->release();
        scene->release();
        // The performance module and the water manager are shared objects, so a changed setting or
        // leftover water would carry over into the next test.
        PerformanceModule::sharePerformance()->SetSceneEffect(0);
        CCWaterEffectManager::PurgeWaterEffectMgr();
        // Autoreleased objects go while the loader and the frame driver still exist; the driver is
        // destroyed last.
        eng::AutoreleasePool::current().drain();
        ResObj::SetLoader(nullptr);
        eng::FrameDriver::destroy();
    }
    void CameraAt(float x, float y) {
        // Eye and centre move together, which keeps the camera looking straight down at (x, y).
        scene->getCamera()->setEye(x, y, eng::FrameDriver::kEyeDistance);
        scene->getCamera()->setCenter(x, y, 0);
    }
    void Update() { map->update(0.02f); }
    static SweepAndPrune::AABB Box(float x0, float y0, float x1, float y1) {
        return SweepAndPrune::AABB{{x0, y0, 0}, {x1, y1, 0}};
    }
    size_t LayerCount(int layer) {
        // A layer without a render group counts as empty.
        CCRenderGroup* group = scene->getRenderGroup(layer);
        return group ? group->getChildrenCount() : 0;
    }
    resobjtest::FakeLoader loader;
    CCGameScene* scene = nullptr;
    CCMapInstance* map = nullptr;
    Events events;
};

// With the camera at 0 the grown box reaches x = 480 + 128 = 608, past the tile's left edge at
// 550. At -200 it reaches only 408, so the tile is hidden.
TEST_F(MapInstanceTest, TilesShowWithinTheGrownCameraBoxAndAreReleasedWhenItLeaves) {
    ASSERT_NE(map->CreateTile(TERRIAN_ANIMATION, "t", "/res/a.csprite"), nullptr);
    EXPECT_EQ(map->CreateTile(TERRIAN_ANIMATION, "t", "/res/b.csprite"), nullptr);  // names are unique
    map->SetTileOutLayer("t", 50);
    map->SetTileBox("t", Box(550, 0, 600, 50));  // 70 px beyond the visible 480: within 128
    CameraAt(0, 0);
    Update();
    const TerrianSegInfo* tile = map->FindTile("t");
    ASSERT_TRUE(tile->shown);
    EXPECT_EQ(LayerCount(50), 1u);
    eng::Node* node = tile->node;
    // Taken while the node is alive. After the pool is drained the pointer may dangle, but the id
    // can still be looked up.
    const uint64_t nodeId = node->objectId();
    CameraAt(-200, 0);
    Update();
    EXPECT_FALSE(tile->shown);
    EXPECT_EQ(LayerCount(50), 0u);
    eng::AutoreleasePool::current().drain();
    EXPECT_FALSE(eng::Ref::isLive(nodeId));
    EXPECT_TRUE(map->DelTile("t"));
    EXPECT_EQ(map->FindTile("t"), nullptr);
    // Deleting an unknown tile counts as success, unlike DelObjectInfo, which returns false for an
    // id already gone.
    EXPECT_TRUE(map->DelTile("nosuch"));
    // A resource stays on the list after its tile is deleted, and the refused duplicate never
    // added its own.
    EXPECT_EQ(map->EnsureList(), (std::vector<std::string>{"/res/a.csprite"}));
}

MapFile SmallMap() {
    MapFile m;
    m.scene.tileSize = 64;
    m.scene.width = 1024;
    m.scene.height = 1024;
    TileSpriteInfo tile;
    tile.type = TERRIAN_ANIMATION;
    // The missing leading slash is deliberate: the ensure list is expected to hold
    // "/res/one.csprite".
    tile.resource = "res/one.csprite";
    tile.layer = 50;
    tile.x0 = 0, tile.y0 = 974, tile.x1 = 50, tile.y1 = 1024;  // world 0-50 on both axes
    m.sprites = {tile, tile};
    m.sprites[1].resource = "/res/two.csprite";
    m.waters.resize(2);
    m.waters[0] = {"lake", 1, "", 1};
    // Five entries, of which only 3,4 and 5,6 are usable: one is no pair, one has a negative row
    // and one has a column that is out of range.
    m.waters[1] = {"pond", 0.5f, "3,4;5,6;bad;7,-1;70000,1", 2};
    return m;
}

TEST_F(MapInstanceTest, AMapBuildsTilesAndWaterAndTheSceneEffectSettingHidesWater) {
    CCWaterEffectManager::SharedWaterEffectMgr()->InitWaterPath("/res/water", "/res/water/mask.png", 64, 64);
    map->AnalyseMapInfo(SmallMap());
    ASSERT_NE(map->FindTile("ter_sprite_2"), nullptr);
    // Tiles are placed by their centre, with y flipped from file to world: x is (0 + 50) / 2 = 25,
    // and the file's centre row (974 + 1024) / 2 = 999 becomes 1024 - 999 = 25.
    EXPECT_EQ(map->FindTile("ter_sprite_2")->x, 25);
    EXPECT_EQ(map->FindTile("ter_sprite_2")->y, 1024 - 999);
    // The name is built from the water's position in the file, counted from 1, and its cell.
    // "lake" has no cells and makes no tile, yet it takes number 1, so "pond" is 2.
    ASSERT_NE(map->FindTile("ter_water_2_3_4"), nullptr);
    ASSERT_NE(map->FindTile("ter_water_2_5_6"), nullptr);
    EXPECT_EQ(map->TileCount(), 4u);  // the malformed and out-of-range cells are skipped
    EXPECT_EQ(map->EnsureList(), (std::vector<std::string>{"/res/one.csprite", "/res/two.csprite"}));
    CameraAt(300, 700);
    Update();
    CCWaterEffectManager* water = CCWaterEffectManager::SharedWaterEffectMgr();
    EXPECT_TRUE(water->IsExistWaterElement(scene, "pond", 3, 4));
    EXPECT_TRUE(water->IsExistWaterElement(scene, "pond", 5, 6));
    EXPECT_EQ(water->GetWaterSpeedRatio(scene, "pond"), 2);
    // Deleting a water tile that is showing removes just its own element; the effect and its other
    // cells stay.
    EXPECT_TRUE(map->DelTile("ter_water_2_3_4"));
    EXPECT_FALSE(water->IsExistWaterElement(scene, "pond", 3, 4));
    EXPECT_TRUE(water->IsExistWaterElement(scene, "pond", 5, 6));

    map->ClearAllTile();
    EXPECT_FALSE(water->IsExistWaterEffect(scene, "pond"));
    EXPECT_EQ(map->GetSceneWidth(), 0);
    // With this setting the tile still counts as shown when in view, but no water element is
    // created for it.
    PerformanceModule::sharePerformance()->SetSceneEffect(2);
    map->AnalyseMapInfo(SmallMap());
    Update();
    EXPECT_FALSE(water->IsExistWaterElement(scene, "pond", 5, 6));
    EXPECT_TRUE(map->FindTile("ter_water_2_5_6")->shown);
}

// The last argument picks the kind: 1 is an object that enters with the camera, 2 a zone that
// enters with the main role. With the camera at 100, the visible 480 alone would reach 580 and
// miss the objects at 700; grown by 128 it reaches 708.
TEST_F(MapInstanceTest, ObjectsEnterWithTheCameraAndZonesWithTheMainRole) {
    const uint32_t object = map->CreateObjectInfo(7, 8, 700, 0, 16, 16, 1);
    const uint32_t other = map->CreateObjectInfo(9, 9, 700, 0, 16, 16, 1);  // overlaps the first: never pairs with it
    const uint32_t zone = map->CreateObjectInfo(1, 2, 0, 0, 50, 50, 2);
    CameraAt(0, 0);
    Update();
    // The zone lies around the origin, in full view, but stays silent until the main role is given
    // a position.
    EXPECT_TRUE(events.lines.empty());
    EXPECT_FALSE(map->IsObjectActive(object));
    CameraAt(100, 0);
    Update();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"enter 7,8", "enter 9,9"}));
    EXPECT_TRUE(map->IsObjectActive(object));
    EXPECT_FALSE(map->IsObjectActive(zone));
    events.lines.clear();
    // The leave is delivered inside this call, so a handler may run before DelObjectInfo returns.
    // The next Update must not report it again.
    EXPECT_TRUE(map->DelObjectInfo(object));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"leave 7,8"}));  // before returning
    EXPECT_FALSE(map->DelObjectInfo(object));
    Update();
    EXPECT_EQ(events.lines.size(), 1u);  // and no second leave from the broad phase

    events.lines.clear();
    map->SetMainRolePos(20, 20);
    Update();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"zone-enter 1,2"}));
    map->SetMainRolePos(300, 300);
    Update();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"zone-enter 1,2", "zone-leave 1,2"}));
    (void)other;
}

// The hook deletes and creates objects from inside the report. A deleted neighbour has either
// entered already, and then gets its one leave, or has not, and then must never enter.
TEST_F(MapInstanceTest, HandlersThatChangeTheMapWhileItReportsSeeEachObjectEnterOnceAndLeaveOnce) {
    std::map<int, int> enters, leaves;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 200; ++i) ids.push_back(map->CreateObjectInfo(i, 0, static_cast<float>(i), 0, 4, 4, 1));
    map->CreateTile(TERRIAN_ANIMATION, "victim", "/res/v.csprite");
    map->SetTileOutLayer("victim", 50);
    map->SetTileBox("victim", Box(0, 0, 10, 10));
    events.hook = [&](const std::string& what, int a, int) {
        if (what == "enter") {
            ++enters[a];
            if (a % 3 == 0) map->DelObjectInfo(ids[static_cast<size_t>((a + 1) % 200)]);
            // Adding 1000 gives each new object a number of its own, so the counts per number stay
            // counts per object. Such a number is again a multiple of 5, so its own enter creates
            // another.
            if (a % 5 == 0) map->CreateObjectInfo(1000 + a, 0, 0, 0, 4, 4, 1);
            if (a == 10) map->DelTile("victim");
        } else if (what == "leave") {
            ++leaves[a];
        }
    };
    CameraAt(0, 0);
    Update();
    // The second update gives objects created during the first a chance to enter before the camera
    // moves away.
    Update();
    CameraAt(5000, 5000);
    Update();
    for (const auto& [a, count] : enters) {
        EXPECT_EQ(count, 1) << a;
        EXPECT_EQ(leaves[a], 1) << a;
    }
    // Without this the loop above could pass with hardly any objects having entered.
    EXPECT_GT(enters.size(), 100u);
    events.lines.clear();
    // The hook is removed so that this round only shows that the survivors can enter again.
    events.hook = nullptr;
    CameraAt(0, 0);
    Update();
    EXPECT_FALSE(events.lines.empty());
    events.lines.clear();
    map->ClearAllTile();  // delivers nothing, and frees the receivers
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(events.freed, 1);
}

TEST_F(MapInstanceTest, WalkGridQueriesStraightLinesAndPaths) {
    PayloadWriter p;
    p.scene(32, "", 320, 320, 0, 0, 100, 0, 0, "").miniAndBackground(0, 0, "", "");
    std::vector<uint8_t> zone(100, 0);
    // The wall fills bytes 30 to 38 of the 10 x 10 grid. Row 9 is the only gap, so a path from
    // column 0 to column 6 has to go down and back up.
    for (int y = 0; y <= 8; ++y) zone[3 * 10 + y] = 1;  // a wall in column 3, rows 0-8
    p.raw(zone);
    MapFile file;
    std::string error;
    const std::vector<uint8_t> bytes = MapFileBytes(p.bytes);
    ASSERT_TRUE(ReadMapFile(bytes.data(), bytes.size(), 32, 32, file, error)) << error;
    map->AnalyseMapInfo(file);
    EXPECT_TRUE(map->IsBlock(3, 0));
    EXPECT_FALSE(map->IsBlock(3, 9));
    std::vector<AStar::Point> way;
    ASSERT_TRUE(map->FindWay(0, 0, 6, 0, way, 0));
    EXPECT_EQ(way.front(), (AStar::Point{0, 0}));
    EXPECT_EQ(way.back(), (AStar::Point{6, 0}));
    for (const AStar::Point& point : way) EXPECT_FALSE(map->IsBlock(point.x, point.y));
    // Two points would mean a straight run through the wall.
    EXPECT_GT(way.size(), 2u);
    float x = 0, y = 0;
    // Along the open row a limit of 5 from column 0 ends at column 4. In row 5 the same call stops
    // at column 2, the last free cell before the wall.
    map->FindStraightEnd(0, 9, 1, 0, 5, &x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 9);
    map->FindStraightEnd(0, 5, 1, 0, 5, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 5);
    // A zero direction goes nowhere and hands back the start, fraction included.
    map->FindStraightEnd(1.5f, 2.5f, 0, 0, 5, &x, &y);
    EXPECT_EQ(x, 1.5f);
    EXPECT_TRUE(map->IsStraightLine(4, 4, 4, 4));
    EXPECT_FALSE(map->IsStraightLine(0, 0, 6, 0));
    EXPECT_TRUE(map->IsStraightLine(0, 9, 6, 9));

    // With zone info off the stored bytes are ignored: nothing blocks, the path is just its two
    // ends, and the wall cell reads 2 instead of its stored 1.
    map->SetUseZoneInfo(false);
    ASSERT_TRUE(map->FindWay(0, 0, 6, 0, way, 0));
    EXPECT_EQ(way, (std::vector<AStar::Point>{{0, 0}, {6, 0}}));
    EXPECT_EQ(map->GetZoneInfo(3, 0), 2);
    EXPECT_FALSE(map->IsBlock(3, 0));
    map->SetUseZoneInfo(true);

    map->SetTileLogicWidth(0);
    map->SetTileLogicHeight(-4);
    EXPECT_EQ(map->GetLogicTileWidth(), 32);
    EXPECT_EQ(map->GetLogicTileHeight(), 32);
}

// The diagonal from (0, 0) to (2, 2) never enters (1, 0) but brushes its corner, and that is
// enough to refuse it. Moved down one row, the same diagonal touches no blocked cell.
TEST_F(MapInstanceTest, ACornerCutPastABlockedCellIsNoStraightLine) {
    PayloadWriter p;
    p.scene(32, "", 320, 320, 0, 0, 100, 0, 0, "").miniAndBackground(0, 0, "", "");
    std::vector<uint8_t> zone(100, 0);
    zone[1 * 10 + 0] = 1;  // only (1, 0)
    p.raw(zone);
    MapFile file;
    std::string error;
    const std::vector<uint8_t> bytes = MapFileBytes(p.bytes);
    ASSERT_TRUE(ReadMapFile(bytes.data(), bytes.size(), 32, 32, file, error));
    map->AnalyseMapInfo(file);
    EXPECT_FALSE(map->IsStraightLine(0, 0, 2, 2));
    EXPECT_TRUE(map->IsStraightLine(0, 1, 2, 3));
}

TEST_F(MapInstanceTest, LoadsEndOnceRefusedFilesLeaveTheMapEmptyAndOldLoadsCallNobody) {
    rendertest::LogCapture log;
    PayloadWriter p;
    p.scene(64, "", 512, 768, 0, 0, 0, 0, 0, "").miniAndBackground(32, 48, "/map/mini.png", "bg");
    const std::vector<uint8_t> good = MapFileBytes(p.bytes);
    const std::vector<uint8_t> bad = MapFileBytes(p.bytes, "PAMS", 12);
    // Building the string from a range keeps the zero bytes that binary data contains.
    const auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };

    int loaded = 0;
    std::vector<std::string> ensured;
    // The load goes through a single request, and nothing is reported until the test completes it.
    map->AsyncLoadTerrianFile("/map/a.map", new LoadDone(&loaded), new EnsureDone(&ensured));
    ASSERT_EQ(loader.requests.size(), 1u);
    EXPECT_EQ(loader.requests[0].priority, CCMapInstance::kMapFilePriority);
    loader.Complete(loader.requests[0].id, RES_LOAD_SUCCESS, bytes(good));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(map->GetSceneWidth(), 768);
    EXPECT_EQ(map->GetMiniMapRes(), "/map/mini.png");
    EXPECT_EQ(ensured, (std::vector<std::string>{"ensured true"}));  // nothing to ensure

    map->AsyncLoadTerrianFile("/map/bad.map", new LoadDone(&loaded), new EnsureDone(&ensured));
    // Starting a load empties the old map at once, before the new file has arrived.
    EXPECT_EQ(map->GetSceneWidth(), 0);
    loader.Complete(loader.requests[1].id, RES_LOAD_SUCCESS, bytes(bad));
    // LoadTerrianFinish comes for a refused file too, so it means the load has ended, not that it
    // succeeded. The scene width of 0 shows the refusal.
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(map->GetSceneWidth(), 0);
    EXPECT_EQ(ensured.back(), "ensured true");

    // Replaced while pending: the first load reaches nobody.
    map->AsyncLoadTerrianFile("/map/a.map", new LoadDone(&loaded), new EnsureDone(&ensured));
    // The first load is aborted and only the second one finishes, so the count goes from 2 to 3
    // and not to 4.
    map->AsyncLoadTerrianFile("/map/b.map", new LoadDone(&loaded), new EnsureDone(&ensured));
    EXPECT_TRUE(loader.requests[2].aborted);
    loader.Pump();
    loader.Complete(loader.requests[3].id, RES_LOAD_SUCCESS, bytes(good));
    EXPECT_EQ(loaded, 3);
    // Released while pending: nothing is called.
    map->AsyncLoadTerrianFile("/map/c.map", new LoadDone(&loaded), new EnsureDone(&ensured));
    // Drops the test's own reference; draining the pool lets go of any the pool still holds. The
    // null pointer tells TearDown that the map is gone.
    map->release();
    map = nullptr;
    eng::AutoreleasePool::current().drain();
    EXPECT_TRUE(loader.requests[4].aborted);
    loader.Pump();
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(log.Lines("Error", "CCMapInstance: map file /map/bad.map refused: version 12 is not 11").size(), 1u);
}

}  // namespace

namespace {

// Adds the shared resource service with three files listed as outdated. A map that uses them must
// fetch them before it reports itself ensured.
class EnsureTest : public MapInstanceTest {
protected:
    void SetUp() override {
        MapInstanceTest::SetUp();
        service = ResService::sharedResService();
        for (const char* path : {"/res/a1.csprite", "/res/a2.csprite", "/res/b1.csprite"}) {
            DiffSourceInfo info;
            info.path = path;
            info.size = 3 << 20;
            info.md5 = "0123456789abcdef0123456789abcdef";
            service->AddDiffSouceInfo(info);
        }
    }
    void TearDown() override {
        // The service is shared, so its list is emptied before the base fixture takes the loader
        // away.
        service->DiffentSourceInfoClean();
        MapInstanceTest::TearDown();
    }
    // Loads a map (through the fake loader) built from EnsuredMap.
    void Load(const std::string& a, const std::string& b) {
        PayloadWriter p;
        p.scene(64, "", 256, 256, 2, 0, 0, 0, 0, "").miniAndBackground(0, 0, "", "");
        // Tiles out of view request nothing themselves, so the requests after the map file are the
        // ensure ones and can be found by index.
        for (const std::string& res : {a, b}) p.tile(TERRIAN_SPRITE, res, 50, 0, 0, 9000, 0, 9010, 10);  // out of view
        const std::vector<uint8_t> file = MapFileBytes(p.bytes);
        map->AsyncLoadTerrianFile("/map/e.map", new LoadDone(&loaded), new EnsureDone(&ensured));
        // back() is the map file's own request, because AsyncLoadTerrianFile issues it straight
        // away.
        loader.Complete(loader.requests.back().id, RES_LOAD_SUCCESS, std::string(file.begin(), file.end()));
    }
    ResService* service = nullptr;
    // As members these outlive the map, which may still hold callbacks pointing at them until
    // TearDown releases it.
    int loaded = 0;
    std::vector<std::string> ensured;
};

TEST_F(EnsureTest, OutdatedFilesAreFetchedWithProgressAndTheReportFollowsTheirResults) {
    Load("/res/a1.csprite", "/res/a2.csprite");
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ensured.empty());
    Update();  // issues both requests
    // Request 0 is the map file, 1 and 2 are its two resources.
    ASSERT_EQ(loader.requests.size(), 3u);
    EXPECT_EQ(loader.requests[1].path, "/res/a1.csprite");
    EXPECT_EQ(loader.requests[1].priority, CCMapInstance::kEnsurePriority);
    EXPECT_EQ(loader.requests[1].type, RES_REQUEST_PACK_OR_HTTP);
    EXPECT_EQ(ensured, (std::vector<std::string>{"progress 0/2"}));
    loader.Complete(loader.requests[1].id);
    // Progress is reported from Update, while the final result arrives with the last completed
    // request, without another update.
    Update();
    EXPECT_EQ(ensured.back(), "progress 1/2");
    loader.Complete(loader.requests[2].id);
    EXPECT_EQ(ensured.back(), "ensured true");

    ensured.clear();
    Load("/res/a1.csprite", "/res/a2.csprite");
    Update();
    // The failure comes first and a success last, which shows that one failed file decides the
    // result whatever follows it. Request 3 was the second map file.
    loader.Complete(loader.requests[4].id, RES_LOAD_DOWNLOAD_FAILED);
    loader.Complete(loader.requests[5].id);
    EXPECT_EQ(ensured.back(), "ensured false");
}

TEST_F(EnsureTest, ANewMapWhileTheOldOneDownloadsCountsOnlyItsOwnFiles) {
    Load("/res/a1.csprite", "/res/a2.csprite");
    Update();
    ASSERT_EQ(loader.requests.size(), 3u);
    // Loading again aborts the downloads of the old map. The new total is 1, since none.csprite is
    // not on the outdated list and needs no fetching.
    Load("/res/b1.csprite", "/res/none.csprite");  // only b1 is outdated
    EXPECT_TRUE(loader.requests[1].aborted);
    EXPECT_TRUE(loader.requests[2].aborted);
    ensured.clear();
    Update();
    ASSERT_EQ(loader.requests.size(), 5u);
    EXPECT_EQ(loader.requests[4].path, "/res/b1.csprite");
    loader.Pump();  // the old requests are freed unanswered
    // The list was cleared before the update, so any late report from the old map, such as one out
    // of 2, would show up here.
    EXPECT_EQ(ensured, (std::vector<std::string>{"progress 0/1"}));
    loader.Complete(loader.requests[4].id);
    EXPECT_EQ(ensured.back(), "ensured true");
}

}  // namespace
