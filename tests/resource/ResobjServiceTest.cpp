// Resource objects and batches over the real resource service (its default
// place as their loader): bytes arrive through its update, a missing file fails
// the object, and an object removed while loading is let go only once the
// service freed the aborted caller.
#include <string>
#include <vector>

#include "resobj_support.h"
#include "resource/obj/ResBatchLoader.h"
#include "resource/service_fixture.h"

namespace {

using resobjtest::RecordingListener;
using resobjtest::TestResManager;

class ResObjOverService : public svctest::ServiceTest {
protected:
    void SetUp() override {
        // The base goes first because it makes the service. The file is written before its pack is
        // added and the service started.
        ServiceTest::SetUp();
        svctest::WriteBytes(root_ / "dev/ui/panel.png", "panel bytes");
        service_->AddDevelopFilePack("/dev", "dev");
        service_->Start();
        ResObj::SetLoader(nullptr);  // the shared service: the one this fixture made
        ASSERT_EQ(ResObj::Loader(), static_cast<IResLoader*>(service_));
    }
    void TearDown() override {
        // The order matters: abort the loads, drop the pool's references, then pump so that the
        // service can free the aborted callers. All of it needs the service, which the base tears
        // down last.
        manager_.DestroyAll();
        eng::AutoreleasePool::current().drain();
        PumpFor(20);
        ServiceTest::TearDown();
    }
    ResObj::Listner* Told(const std::string& tag) { return new RecordingListener(&events_, tag); }

    TestResManager manager_;
    std::vector<std::string> events_;
};

TEST_F(ResObjOverService, ObjectsLoadThroughTheService) {
    ResObj* panel = nullptr;
    ResObj* missing = nullptr;
    manager_.AsyncLoad("dev\\ui\\panel.png", Told("a"), &panel);
    manager_.AsyncLoad("/dev/ui/panel.png", Told("b"), &panel);
    manager_.AsyncLoad("/dev/ui/missing.png", Told("m"), &missing);
    // IsInAir() turns true for a failed object as well as for a presented one, so this waits for
    // both outcomes.
    ASSERT_TRUE(PumpUntil([&] { return panel->IsInAir() && missing->IsInAir(); }));
    EXPECT_TRUE(panel->IsOk());
    EXPECT_EQ(std::string(panel->GetRawStream().begin(), panel->GetRawStream().end()), "panel bytes");
    EXPECT_EQ(missing->GetLoadState(), RES_STATE_FAILED);
    // Three listeners, each told and freed, make six entries. Of their order only the first pair
    // is checked.
    EXPECT_EQ(events_.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(events_.begin(), events_.begin() + 2),
              (std::vector<std::string>{"told:a:ok", "free:a"}));
}

TEST_F(ResObjOverService, RemovedWhileLoadingIsLetGoAfterTheServiceFreesItsCaller) {
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/dev/ui/panel.png", Told("w"), &obj);
    eng::AutoreleasePool::current().drain();
    const uint64_t object_id = obj->objectId();
    manager_.Remove(obj->GetHandle());
    // The listener is freed inside Remove(), without waiting for the service. Only the object has
    // to wait.
    EXPECT_EQ(events_, (std::vector<std::string>{"free:w"}));
    ASSERT_TRUE(PumpUntil([&] { return !eng::Ref::isLive(object_id); }));
}

class BatchListener final : public IResBatchLoaderListner {
public:
    explicit BatchListener(std::vector<std::string>* events) : events_(events) {}
    void OperationCompleted() override { events_->push_back("completed"); }
    void Free() override {
        events_->push_back("free");
        delete this;
    }

private:
    // Private, so the listener has to be made with new and is ended by Free() alone.
    ~BatchListener() = default;
    std::vector<std::string>* events_;
};

TEST_F(ResObjOverService, ABatchEndsOnceWithAMissingFileAmongIt) {
    ResBatchLoader* batch = new ResBatchLoader({"/dev/ui/panel.png", "/dev/ui/missing.png"}, new BatchListener(&events_));
    ASSERT_TRUE(PumpUntil([&] { return events_.size() >= 2; }));
    // Pumping on after the end would reveal a second completion, for instance one for each file.
    PumpFor(20);
    EXPECT_EQ(events_, (std::vector<std::string>{"completed", "free"}));
    // Gives back the reference that new gave the test; the batch is still valid after it has
    // completed.
    batch->release();
}

}  // namespace
