// The service as the application configures it: the singleton, roots, pack
// registration and lookup, the version queries of the update flow, plain HTTP
// requests, download statistics and the difference sources.
#include "app/FrameServices.h"
#include "app/stubs/FrameServiceStubs.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service_fixture.h"

namespace {

using namespace svctest;

class ServiceConfigTest : public ServiceTest {};

TEST_F(ServiceConfigTest, OneInstanceAtATime) {
    EXPECT_EQ(ResService::Existing(), service_);
    EXPECT_EQ(ResService::sharedResService(), service_);
    // The capture has to exist before the second constructor runs, as that is where the assertion
    // line is logged. The assertion does not end the program, so the second object can still be
    // released.
    LogCapture log;
    auto* second = new ResService(1);
    EXPECT_EQ(ResService::Existing(), service_) << "the first stays the shared one";
    second->release();
    EXPECT_EQ(log.Count({"assertion failed:(g_sharedResService == 0) ResService:Attempted to allocate a second "
                         "instance of a singleton."}),
              1u);

    DestroyService();
    EXPECT_EQ(ResService::Existing(), nullptr);
    // Existing() just reports the instance, while sharedResService() makes one when there is none.
    // The new one is put in service_ so that the fixture refers to a live object again.
    service_ = ResService::sharedResService();
    EXPECT_EQ(ResService::Existing(), service_);
}

TEST_F(ServiceConfigTest, FrameDriverServiceIsAStartedResService) {
    // The fixture's own service goes first, because a second instance would not become the shared
    // one.
    DestroyService();
    eng::Ref* made = CreateResService();
    service_ = dynamic_cast<ResService*>(made);
    ASSERT_NE(service_, nullptr);
    // Reaching the interface from the eng::Ref pointer and from the concrete class must lead to
    // the same subobject.
    EXPECT_EQ(dynamic_cast<IResourceService*>(made), static_cast<IResourceService*>(service_));
    service_->SetGameRootPath(root_.path());
    WriteBytes(root_ / "dev/x.txt", "x");
    service_->AddDevelopFilePack("/dev", "dev");
    Load("/dev/x.txt", 1);  // no Start() here: CreateResService started it
    ASSERT_TRUE(PumpUntilFreed(1));
    EXPECT_EQ(log_.Only(1).bytes, "x");
}

TEST_F(ServiceConfigTest, RootsTurnBackslashesAndDropOneTrailingSlash) {
    service_->SetGameRootPath("C:\\game\\root\\");
    // One slash is removed, not all of them: "/tmp/cache//" becomes "/tmp/cache/".
    service_->SetGameTempRootPath("/tmp/cache//");
    service_->SetRemoteUrlPath("http://host/res/");
    EXPECT_EQ(service_->GetGameRootPath(), "C:/game/root");
    EXPECT_EQ(service_->GetGameTempRootPath(), "/tmp/cache/");
    EXPECT_EQ(service_->GetRemoteUrlPath(), "http://host/res");

    service_->SetGameRootPath("/data/game");
    service_->SetGameTempRootPath("/data/cache");
    EXPECT_EQ(service_->GetAbsolutePath("/res/a.png"), "/data/game/res/a.png");
    EXPECT_EQ(service_->GetAbsolutePath("/res/%tmp%/shot.png"), "/data/cache/shot.png");
}

TEST_F(ServiceConfigTest, PacksAreRegisteredOnceAndFoundInNameOrder) {
    // Blanks around a root are trimmed, backslashes turned and the closing slash dropped, and the
    // empty piece after the last "|" adds no root. Capitals are kept.
    EXPECT_TRUE(service_->AddRawFilePack(" /Res/ | /media\\sound/ |", "b"));
    ASSERT_NE(service_->GetFilePack("b"), nullptr);
    EXPECT_EQ(service_->GetFilePack("b")->GetVirtualRootPathList(), (std::vector<std::string>{"/Res", "/media/sound"}));
    EXPECT_TRUE(service_->AddDevelopFilePack("/media", "a"));
    EXPECT_TRUE(service_->AddSqliteFilePack("/db", "c"));

    // The path is normalised before the lookup, and a null pack, meaning no owner, is turned into
    // "none".
    const auto packOf = [&](const std::string& path) {
        BaseFilePack* pack = service_->FindExpectFilePack(ResService::GetRealPathInfo(path));
        return pack ? pack->GetName() : std::string("none");
    };
    // Pack b was registered earlier and has the longer matching root, /media/sound, yet a wins:
    // neither registration order nor root length counts.
    EXPECT_EQ(packOf("/media/sound/hit.ogg"), "a") << "both match; the first name wins";
    EXPECT_EQ(packOf("/db/map.bin"), "c");
    EXPECT_EQ(packOf("/res/a.png"), "none") << "a root with capitals never matches";
    EXPECT_EQ(packOf("/other/x"), "none");

    // Registering a name again only reloads that pack's remote list.
    WriteList("b", {Record("/media/sound/hit.ogg", 4)});
    int remote = 0, local = 0;
    ASSERT_TRUE(service_->QueryVersionInfo("b", "/media/sound/hit.ogg", remote, local));
    EXPECT_EQ(remote, 0);
    EXPECT_FALSE(service_->AddRawFilePack("/elsewhere", "b"));
    ASSERT_TRUE(service_->QueryVersionInfo("b", "/media/sound/hit.ogg", remote, local));
    EXPECT_EQ(remote, 4);
    // The "/elsewhere" root of the repeated registration is ignored; the two original roots
    // remain.
    EXPECT_EQ(service_->GetFilePack("b")->GetVirtualRootPathList().size(), 2u);
    EXPECT_FALSE(service_->QueryVersionInfo("nope", "/x", remote, local));
}

TEST_F(ServiceConfigTest, VersionQueriesOfTheUpdateFlow) {
    WriteList("res", {Record("/res/same.png", 3), Record("/res/old.png", 5), Record("/res/new.png", 2),
                      Record("/res/zero.png", 0)});
    service_->AddRawFilePack("/res", "res");
    // UpdateVersionInfo takes its last argument by reference, so a variable is needed even though
    // its value is not used here.
    int unused = 0;
    // Local state after the loop: same.png at 3, equal to the list, and old.png at 4 against a
    // listed 5. new.png and zero.png have neither a file nor a local version.
    for (auto [path, version] : {std::pair{"/res/same.png", 3}, std::pair{"/res/old.png", 4}}) {
        // substr(1) drops the leading slash, so the path is joined below root_ instead of being
        // taken as absolute.
        WriteBytes(root_ / std::string(path).substr(1), "bytes");
        ASSERT_TRUE(service_->UpdateVersionInfo("res", path, version, unused));
    }
    int remote = 0, local = 0;
    ASSERT_TRUE(service_->QueryFileVersion("/res/old.png", remote, local));
    EXPECT_EQ(std::make_pair(remote, local), std::make_pair(5, 4));
    EXPECT_FALSE(service_->QueryFileVersion("/nowhere/x.png", remote, local));
    EXPECT_TRUE(service_->IsFileExist("/res/same.png"));
    EXPECT_FALSE(service_->IsFileExist("/res/new.png"));

    std::vector<RealPathInfo> outdated;
    ASSERT_TRUE(service_->CheckNeedUpdateFiles("res", outdated));
    std::set<std::string> names;
    for (const RealPathInfo& info : outdated)
        names.insert(info.path);
    // zero.png is listed at version 0 and was never stored, yet it counts as outdated: having no
    // local copy is not the same as a matching 0. A set is compared, so the order does not matter.
    EXPECT_EQ(names, (std::set<std::string>{"/res/old.png", "/res/new.png", "/res/zero.png"}));
    EXPECT_FALSE(service_->CheckNeedUpdateFiles("nope", outdated));

    const std::vector<std::string> asked = {"/res/same.png", "/res/old.png", "/res/new.png", "/res/zero.png",
                                            "/res/unlisted.png"};
    std::vector<std::string> fetch;
    service_->BathEnsureFileList2(asked, fetch);
    // The vector form keeps the order asked for. same.png drops out, and unlisted.png is included
    // although the list knows nothing of it.
    EXPECT_EQ(fetch, (std::vector<std::string>{"/res/old.png", "/res/new.png", "/res/zero.png", "/res/unlisted.png"}));
    fetch.clear();
    service_->BathEnsureFileList(std::set<std::string>(asked.begin(), asked.end()), fetch);
    EXPECT_EQ(fetch.size(), 4u);
}

TEST_F(ServiceConfigTest, PlainRequestsNeverJoinAndSavedOnesLandUnderTheRoot) {
    server_.Put("/api/get.txt", "reply");
    service_->Start();
    // Two requests for one address are fetched separately. With the saved one that makes the three
    // hits counted below.
    Http(server_.Url("/api/get.txt"), 1);
    Http(server_.Url("/api/get.txt"), 2);
    Http(server_.Url("/api/get.txt"), 3, RES_HTTP_RETRY_NONE, "/down/got.txt");
    // This path would climb out of the game root, so the request ends with RES_LOAD_STORE_FAILED.
    // Its listener is still called and freed, which the wait for four relies on.
    Http(server_.Url("/api/get.txt"), 4, RES_HTTP_RETRY_NONE, "../outside.txt");
    ASSERT_TRUE(PumpUntilFreed(4));
    EXPECT_EQ(log_.Only(1).bytes, "reply");
    EXPECT_EQ(log_.Only(2).bytes, "reply");
    EXPECT_EQ(log_.Only(3).result, RES_LOAD_SUCCESS);
    EXPECT_EQ(log_.Only(4).result, RES_LOAD_STORE_FAILED);
    EXPECT_EQ(server_.CountFor("/api/get.txt"), 3u) << "the refused save path is not fetched";
    // The leading slash of "/down/got.txt" does not make it absolute: the file lands below the
    // game root.
    EXPECT_EQ(ReadBytes(root_ / "down/got.txt"), "reply");
    EXPECT_FALSE(fs::exists(fs::path(root_.path()).parent_path() / "outside.txt"));
}

TEST_F(ServiceConfigTest, SpeedIsSampledEverySecondOfEngineTime) {
    service_->StartHttpThread(1);
    service_->NotifyForDownSizeChange(3000);
    // Engine time is moved by hand, so the sampling limit can be tested to the millisecond:
    // nothing at 999, a sample at 1000.
    AdvanceMs(999);
    service_->update(0);
    EXPECT_EQ(service_->GetCurrentSpeed(), 0.0) << "not a second yet";
    AdvanceMs(1);
    service_->update(0);
    // 3000 bytes over 1000 ms give 3.0 bytes per ms.
    EXPECT_DOUBLE_EQ(service_->GetCurrentSpeed(), 3.0);
    service_->NotifyForDownSizeChange(1000);
    AdvanceMs(1000);
    service_->update(0);
    // The second sample is 1000 / 1000 = 1, and (3 + 1) / 2 = 2. The overall figure agrees here
    // because 4000 bytes over 2000 ms also give 2.
    EXPECT_DOUBLE_EQ(service_->GetCurrentSpeed(), 2.0) << "mean of 3 and 1 bytes/ms";
    EXPECT_DOUBLE_EQ(service_->GetGloablSpeed(), 2.0);
    EXPECT_EQ(service_->GetCurrentDownSize(), 4000u);
    // The reset clears the byte total and the speed together.
    service_->ResetCalculateData();
    EXPECT_EQ(service_->GetCurrentDownSize(), 0u);
    EXPECT_EQ(service_->GetCurrentSpeed(), 0.0);
}

TEST_F(ServiceConfigTest, DifferenceSourcesByPath) {
    // The members are set by position, so their order matters: 1200 is the size read back below,
    // and the third value is the path used as the key.
    service_->AddDiffSouceInfo({3, 1200, "/res/a.png", "0123456789abcdef0123456789abcdef"});
    DiffSourceInfo got;
    ASSERT_TRUE(service_->GetDiffSouceInfo("/res/a.png", got));
    EXPECT_EQ(got.size, 1200);
    EXPECT_FALSE(service_->GetDiffSouceInfo("/res/b.png", got));
    // Stopping the load also drops the stored sources, so a path that was found before is now
    // missing.
    service_->StopResourceLoad();
    EXPECT_FALSE(service_->GetDiffSouceInfo("/res/a.png", got));
}

}  // namespace
