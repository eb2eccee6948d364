// Files in packs from a script: IsFileExist, ReadFile and RequestAsyncLoad give
// the same answer for every kind of pack, ReadFile hands back exactly the bytes
// a local load delivers, and what it cannot give is nil and one level-3 line.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../pack/PackTestSupport.h"
#include "eng/Services.h"
#include "script_res_support.h"

namespace {

class ScriptResReadTest : public ScriptResTest {
protected:
    void SetUp() override {
        ScriptResTest::SetUp();
        assets_ = root_ + "/package";
        eng::FileUtils::shared().setAssetsPath(assets_);
        ASSERT_TRUE(service_->AddSqliteFilePack("/db", "db"));
        ASSERT_TRUE(service_->AddRawFilePack("/loose", "loose"));
        ASSERT_TRUE(service_->AddDevelopFilePack("/dev", "dev"));
        // Loads record (result, path) per name; Bytes(s) shows a string's bytes, nil as "nil".
        Run("svc = ResService:sharedResService()\n"
            "loaded = {}\n"
            "function Load(path)\n"
            "  return CCEngineScriptHelp:RequestAsyncLoad(path, function(result, p)\n"
            "    loaded[path] = tostring(result) .. ' ' .. tostring(p) end, 1)\n"
            "end\n"
            "function Bytes(s) if s == nil then return 'nil' end\n"
            "  return (s:gsub('%z', '<0>')) end");
    }

    void TearDown() override {
        eng::FileUtils::shared().setAssetsPath("");
        ScriptResTest::TearDown();
    }

    int WarningsAbout(const std::string& text) const {
        int n = 0;
        for (const auto& [level, line] : lines_) n += level == 3 && line.find(text) != std::string::npos;
        return n;
    }

    std::string assets_;
};

// Each pack kind with the file present and absent: the three answers agree.
TEST_F(ScriptResReadTest, EveryPackKindAnswersAlikeForPresentAndMissingFiles) {
    const std::string bytes("pic\0ture", 8);
    PutPackFile("db", "/db/ui/hello.txt", bytes);
    packtest::WriteBytes(root_ + "/loose/ui/hello.txt", bytes);
    packtest::WriteBytes(assets_ + "/loose/ui/packaged.txt", bytes);
    packtest::WriteBytes(root_ + "/dev/ui/hello.txt", bytes);
    // A version row without content is not a file the database pack holds.
    int version = 3, unused = 0;
    ASSERT_TRUE(service_->UpdateVersionInfo("db", "/db/ui/row_only.txt", version, unused));

    struct Case {
        const char* path;
        bool present;
    };
    const std::vector<Case> cases = {
        {"/db/ui/hello.txt", true},       {"/db/ui/none.txt", false},      {"/db/ui/row_only.txt", false},
        {"/loose/ui/hello.txt", true},    {"/loose/ui/packaged.txt", true}, {"/loose/ui/none.txt", false},
        {"/dev/ui/hello.txt", true},      {"/dev/ui/none.txt", false},     {"/nowhere/hello.txt", false},
    };
    for (const Case& c : cases) {
        const std::string path = c.path;
        SCOPED_TRACE(path);
        EXPECT_EQ(c.present ? "true" : "false", Eval("svc:IsFileExist('" + path + "')"));
        EXPECT_EQ(c.present ? "pic<0>ture" : "nil", Eval("Bytes(svc:ReadFile('" + path + "'))"));
        Run("Load('" + path + "')");
    }
    ASSERT_TRUE(UpdateUntil("(function() local n = 0 for _ in pairs(loaded) do n = n + 1 end return n end)() == " +
                            std::to_string(cases.size())));
    for (const Case& c : cases) {
        const std::string path = c.path;
        EXPECT_EQ((c.present ? "0 " : "1 ") + path, Eval("loaded['" + path + "']"));
    }
    const int missing = 5;
    EXPECT_EQ(missing - 1, WarningsAbout("not found in its pack"));
    EXPECT_EQ(1, WarningsAbout("[/nowhere/hello.txt]: no pack owns the path"));
}

// The handler's path is the one the script asked for, also when two spellings share one read.
TEST_F(ScriptResReadTest, JoinedLoadsEachHearTheirOwnPath) {
    PutPackFile("db", "/db/a.txt", "a");
    Run("Load('/db/a.txt') Load('db//a.txt')");
    ASSERT_TRUE(UpdateUntil("loaded['db//a.txt'] ~= nil and loaded['/db/a.txt'] ~= nil"));
    EXPECT_EQ("0 /db/a.txt", Eval("loaded['/db/a.txt']"));
    EXPECT_EQ("0 db//a.txt", Eval("loaded['db//a.txt']"));
}

// Stored layouts are compressed; ReadFile inflates them as a load does.
TEST_F(ScriptResReadTest, ReadFileInflatesStoredTextFilesAsALoadDoes) {
    const std::string plain = "<Window name=\"panel\"/>";
    std::string packed(compressBound(plain.size()), '\0');
    uLongf packedLen = packed.size();
    ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                              reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 1));
    packed.resize(packedLen);
    PutPackFile("db", "/db/ui/panel.layout", packed);
    PutPackFile("db", "/db/ui/broken.xml", "not a zlib stream");
    EXPECT_EQ(plain, Eval("svc:ReadFile('/db/ui/panel.layout')"));
    EXPECT_EQ("nil", Eval("svc:ReadFile('/db/ui/broken.xml')"));
    EXPECT_EQ("true", Eval("svc:IsFileExist('/db/ui/broken.xml')")) << "the pack holds it, damaged or not";
}

// A sprite of a pack path the pack lacks, or whose bytes are no picture, is nothing.
TEST_F(ScriptResReadTest, SpritesOfPackPathsWithoutAPictureAreNothing) {
    PutPackFile("db", "/db/ui/words.png", "not a picture");
    for (const char* path : {"/db/ui/words.png", "/db/ui/none.png"}) {
        SCOPED_TRACE(path);
        // Nothing at all comes back, not even nil.
        EXPECT_EQ("0", Eval(std::string("select('#', Sprite:create('") + path + "'))"));
        EXPECT_EQ("0", Eval(std::string("select('#', SpriteBatchNode:create('") + path + "'))"));
    }
}

TEST_F(ScriptResReadTest, ReadFileRefusesFilesPastTheServiceLimitAndBadArguments) {
    const std::string big = root_ + "/loose/big.bin";
    std::filesystem::create_directories(std::filesystem::path(big).parent_path());
    std::ofstream(big, std::ios::binary).close();
    std::filesystem::resize_file(big, ResService::kMaxReadBytes + 1);
    packtest::WriteBytes(root_ + "/loose/empty.bin", "");
    EXPECT_EQ("nil", Eval("svc:ReadFile('/loose/big.bin')"));
    EXPECT_EQ(1, WarningsAbout("larger than the limit of 67108864 bytes"));
    EXPECT_EQ("0", Eval("#svc:ReadFile('/loose/empty.bin')"));
    for (const char* call : {"svc:ReadFile()", "svc:ReadFile(12)", "ResService.ReadFile('/loose/empty.bin')"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ("nil", Eval(call));
    }
    EXPECT_EQ(3, WarningsAbout("ResService:ReadFile bad argument"));
}

}  // namespace
