// ResService from a script: the shapes of every method's results, the nil
// (and one level-3 line) a bad argument gets, and the version queries over a
// real pack with a version list.
#include <string>
#include <vector>

#include "../pack/PackTestSupport.h"
#include "resource/PathTool.h"
#include "script_res_support.h"

namespace {

// Run and Eval work on one Lua state, so globals set in one Run, such as svc and the helpers
// below, stay there for later calls. Eval hands back the value of an expression as text, which is
// why numbers and booleans are compared with strings.
class ScriptResServiceTest : public ScriptResTest {
protected:
    // The base set-up comes first, since Run needs the script state it prepares. With Shape, a
    // call that returns nothing gives "0:nil" and one that returns a single nil gives "1:nil".
    // Sorted works on a copy, so the table the service returned keeps its own order.
    void SetUp() override {
        ScriptResTest::SetUp();
        // Shape(...) is "<count>:<first result>", so a missing result and a nil differ.
        Run("svc = ResService:sharedResService()\n"
            "function Shape(...) return select('#', ...) .. ':' .. tostring((...)) end\n"
            "function Sorted(t) if not t then return 'nil' end\n"
            "  local c = {} for i, v in ipairs(t) do c[i] = v end table.sort(c) return table.concat(c, ',') end");
    }

    // A version list for pack name, as the update flow leaves it before the pack is registered.
    void WriteVersionList(const std::string& name, const std::vector<packtest::WvfRecord>& records, bool names) {
        // With names false the list can still be registered, but CheckNeedUpdateFiles then has no
        // paths to hand out and answers nil.
        packtest::WriteBytes(root_ + "/version/remote/" + name + ".wvf", packtest::BuildWvf(records, names));
    }
};

TEST_F(ScriptResServiceTest, SharedServiceWithColonOrDotAndMethodsOnTheClassTable) {
    // With ":" the class table arrives as an extra first argument, with "." it does not; both must
    // reach the same object.
    EXPECT_EQ("true", Eval("rawequal(ResService:sharedResService(), ResService.sharedResService())"));
    EXPECT_EQ("true", Eval("rawequal(svc, ResService:sharedResService())"));
    // The field is read, not called, so a missing method shows as nil instead of raising a script
    // error.
    EXPECT_EQ("nil", Eval("svc.release")) << "a script cannot release the singleton";
    // The root is given with a trailing slash that the service drops; otherwise the joined path
    // below would hold "//a/b.txt".
    Run("svc:SetGameRootPath('" + root_ + "/')");
    EXPECT_EQ(root_ + "/a/b.txt", Eval("svc:GetAbsolutePath('/a/b.txt')"));
    EXPECT_EQ(root_ + "/a/b.txt", Eval("ResService:GetAbsolutePath('/a/b.txt')"));
    // The four backslashes here are two in the Lua source and one in the string, so the service
    // receives a path ending in "temp\". That last separator is turned and dropped like a slash.
    Run("svc:SetGameTempRootPath('" + root_ + "/temp\\\\')");
    // The part up to and including "%tmp%" gives way to the temp root, so "/x" disappears from the
    // result.
    EXPECT_EQ(root_ + "/temp/c.txt", Eval("svc:GetAbsolutePath('/x/%tmp%/c.txt')"));
    // The file is on disk before the first query, so the false that follows comes from the lack of
    // a pack. Registering one over "/a" turns the same query to true.
    WriteTextFile(root_ + "/a/b.txt", "b");
    EXPECT_EQ("false", Eval("svc:IsFileExist('/a/b.txt')")) << "a file no pack owns";
    Run("svc:AddRawFilePack('/a', 'a')");
    EXPECT_EQ("true", Eval("svc:IsFileExist('/a/b.txt')"));
    EXPECT_EQ("false", Eval("svc:IsFileExist('/a/none.txt')"));
    EXPECT_EQ("0:nil", Eval("Shape(svc:SetRemoteUrlPath('http://127.0.0.1:1/res/'))"));
    EXPECT_EQ("http://127.0.0.1:1/res", service_->GetRemoteUrlPath());
}

TEST_F(ScriptResServiceTest, PackRegistrationAndLookup) {
    // "|" separates the roots of one pack: this single registration owns both /media and /sound,
    // which the lookup of /sound/a.ogg relies on.
    EXPECT_EQ("true", Eval("svc:AddSqliteFilePack('/media|/sound|', 'media')"));
    EXPECT_EQ("false", Eval("svc:AddSqliteFilePack('/media', 'media')")) << "a second registration only refreshes";
    EXPECT_EQ("true", Eval("svc:AddRawFilePack('/raw', 'raw')"));
    EXPECT_EQ("false", Eval("svc:AddRawFilePack('/raw', 'raw')"));
    EXPECT_EQ("true", Eval("svc:AddDevelopFilePack('/dev', 'dev')"));
    EXPECT_EQ("false", Eval("svc:AddDevelopFilePack('/dev', 'dev')"));

    EXPECT_EQ("media", Eval("svc:FindExpectFilePack('/sound/a.ogg')"));
    // Lua sees raw\b.png, with no leading slash. The path is normalised to /raw/b.png before the
    // roots are compared, or no pack would match.
    EXPECT_EQ("raw", Eval("svc:FindExpectFilePack('raw\\\\b.png')"));
    // A path without an owner is a regular answer here: one nil, not an empty result.
    EXPECT_EQ("1:nil", Eval("Shape(svc:FindExpectFilePack('/nowhere/c.png'))"));

    // The expected hashes are taken from the clean path, while the script passes one with no
    // leading slash, a backslash and a double slash. Equal hashes show that the path is normalised
    // before it is hashed.
    const PathHashInfo hash = PathTool::GetPathHashInfo("/media/ui/a.png");
    Run("p, h0, h1, h2 = svc:GetRealPathInfo('media\\\\ui//a.png')");
    EXPECT_EQ("/media/ui/a.png", Eval("p"));
    // The '%d' format prints plain decimal digits, as std::to_string does, whatever form tostring
    // would choose for a large number.
    EXPECT_EQ(std::to_string(hash.hash0), Eval("string.format('%d', h0)"));
    EXPECT_EQ(std::to_string(hash.hash1), Eval("string.format('%d', h1)"));
    EXPECT_EQ(std::to_string(hash.hash2), Eval("string.format('%d', h2)"));
}

TEST_F(ScriptResServiceTest, VersionQueriesOverAPackWithAList) {
    // Remote versions are a = 3, b = 1 and c = 2. Both lists are written before the packs are
    // added, because registration is what loads them.
    WriteVersionList("media", {packtest::Record("/media/a.txt", 3), packtest::Record("/media/b.txt", 1),
                               packtest::Record("/media/ui/c.txt", 2)},
                     true);
    WriteVersionList("plain", {packtest::Record("/plain/d.txt", 1)}, false);
    ASSERT_EQ("true", Eval("svc:AddSqliteFilePack('/media', 'media')"));
    ASSERT_EQ("true", Eval("svc:AddSqliteFilePack('/plain', 'plain')"));
    // The last argument is the local version: b is stored at 1, equal to its listed version, while
    // a and c have nothing local yet.
    PutPackFile("media", "/media/b.txt", "b", 1);

    // Two results come back, the remote version first and the local one second: a is listed at 3
    // and not stored, so "3 0".
    Run("r, l = svc:QueryFileVersion('/media/a.txt')");
    EXPECT_EQ("3 0", Eval("r .. ' ' .. l"));
    Run("r, l = svc:QueryVersionInfo('media', '/media/b.txt')");
    EXPECT_EQ("1 1", Eval("r .. ' ' .. l"));
    // An unlisted file in a known pack answers 0 and 0; the nil is kept for a path that no pack
    // owns.
    Run("r, l = svc:QueryFileVersion('/media/none.txt')");
    EXPECT_EQ("0 0", Eval("r .. ' ' .. l"));

    // a (3 against 0) and c (2 against 0) differ, b (1 against 1) does not. The result is sorted
    // because the test does not depend on the order the service returns.
    EXPECT_EQ("/media/a.txt,/media/ui/c.txt", Eval("Sorted(svc:CheckNeedUpdateFiles('media'))"));
    EXPECT_EQ("1:nil", Eval("Shape(svc:CheckNeedUpdateFiles('plain'))")) << "a list without names cannot say";

    // This records a version without storing any content, and that is enough to take a.txt off the
    // outdated list: the check goes by version records.
    EXPECT_EQ("true", Eval("svc:UpdateVersionInfo('media', '/media/a.txt', 3)"));
    Run("r, l = svc:QueryFileVersion('/media/a.txt')");
    EXPECT_EQ("3 3", Eval("r .. ' ' .. l"));
    EXPECT_EQ("/media/ui/c.txt", Eval("Sorted(svc:CheckNeedUpdateFiles('media'))"));

    // Not listed, or listed with another local version: fetch. Duplicates go once through the set form.
    EXPECT_EQ("/media/ui/c.txt,/media/zzz.txt",
              Eval("table.concat(svc:BathEnsureFileList({'/media/zzz.txt', '/media/b.txt', '/media/ui/c.txt', "
                   "'/media/zzz.txt'}), ',')"));
    // The second form keeps the order asked for and the duplicates, so zzz.txt comes back twice,
    // while b.txt drops out because its versions agree.
    EXPECT_EQ("/media/zzz.txt,/media/ui/c.txt,/media/zzz.txt",
              Eval("table.concat(svc:BathEnsureFileList2({'/media/zzz.txt', '/media/b.txt', '/media/ui/c.txt', "
                   "'/media/zzz.txt'}), ',')"));
    // An empty request yields an empty table rather than nil; "#" on nil would raise an error.
    EXPECT_EQ("0", Eval("#svc:BathEnsureFileList({})"));

    // The helper's form appends to the caller's array: a pack name, or a directory inside a pack.
    Run("list = {'kept'}\n"
        "answered = CCEngineScriptHelp:CheckNeedUpdateFiles('media', list)\n"
        "under = {}\n"
        "underAnswered = CCEngineScriptHelp:CheckNeedUpdateFiles('/media/ui', under)\n"
        "none = {}\n"
        "noneAnswered = CCEngineScriptHelp:CheckNeedUpdateFiles('plain', none)");
    // 'kept' stays in front and the result goes behind it. The boolean tells whether the question
    // could be answered, so false with an empty array differs from "nothing to update".
    EXPECT_EQ("true kept,/media/ui/c.txt", Eval("tostring(answered) .. ' ' .. table.concat(list, ',')"));
    EXPECT_EQ("true /media/ui/c.txt", Eval("tostring(underAnswered) .. ' ' .. table.concat(under, ',')"));
    EXPECT_EQ("false 0", Eval("tostring(noneAnswered) .. ' ' .. #none"));
}

TEST_F(ScriptResServiceTest, ThreadsStatisticsAndDifferenceSources) {
    EXPECT_EQ("0:nil", Eval("Shape(svc:StartHttpThread(2))"));
    EXPECT_TRUE(service_->IsHttpThreadRunning());
    EXPECT_EQ("0:nil", Eval("Shape(svc:ReSetHttpThreadNums(1))"));
    EXPECT_EQ("0:nil", Eval("Shape(svc:StartHttpProprityThread(1))"));
    EXPECT_TRUE(service_->IsHttpProprityThreadRunning());

    Run("svc:ResetCalculateData() svc:NotifyForDownSizeChange(1500) svc:NotifyForDownSizeChange(500)");
    EXPECT_EQ("2000", Eval("svc:GetCurrentDownSize()"));
    // Speeds depend on elapsed time, so just their types are checked here.
    EXPECT_EQ("number number", Eval("type(svc:GetCurrentSpeed()) .. ' ' .. type(svc:GetGloablSpeed())"));
    Run("svc:ResetCalculateData()");
    EXPECT_EQ("0", Eval("svc:GetCurrentDownSize()"));

    EXPECT_EQ("0:nil", Eval("Shape(svc:StopHttpProprityThread())"));
    EXPECT_EQ("0:nil", Eval("Shape(svc:StopHttpThread())"));
    EXPECT_FALSE(service_->IsHttpThreadRunning());
    EXPECT_FALSE(service_->IsHttpProprityThreadRunning());

    // Lua allows a call with a single table argument to leave out the parentheses. The path field
    // is the key for the later lookup.
    Run("svc:AddDiffSouceInfo{path = '/media/a.txt', md5 = 'abc', size = 12, priority = 3}\n"
        "d = svc:GetDiffSouceInfo('/media/a.txt')");
    EXPECT_EQ("/media/a.txt abc 12 3", Eval("d.path .. ' ' .. d.md5 .. ' ' .. d.size .. ' ' .. d.priority"));
    EXPECT_EQ("1:nil", Eval("Shape(svc:GetDiffSouceInfo('/media/none.txt'))"));
    Run("svc:StopResourceLoad()");
    EXPECT_EQ("1:nil", Eval("Shape(svc:GetDiffSouceInfo('/media/a.txt'))")) << "stopping the load forgets them";
    // A path alone makes a valid entry; a table without one is among the refused calls below.
    Run("svc:AddDiffSouceInfo{path = '/b'} svc:DiffentSourceInfoClean()");
    EXPECT_EQ("1:nil", Eval("Shape(svc:GetDiffSouceInfo('/b'))"));
}

// Each call gets exactly one nil and one level-3 line, never a script error.
const char* const kBadCalls[] = {
    "ResService.IsFileExist('/a')",  // "." on the class: no service to call it on
    "ResService.Start()",
    "svc:SetGameRootPath(5)",
    "svc:SetRemoteUrlPath()",
    "svc:AddSqliteFilePack('/x')",
    "svc:AddRawFilePack(nil, 'x')",
    "svc:AddDevelopFilePack('/x', '')",
    "svc:GetAbsolutePath({})",
    "svc:IsFileExist()",
    "svc:GetRealPathInfo(string.rep('a', 300))",
    "svc:FindExpectFilePack(nil)",
    "svc:QueryFileVersion('/nowhere/a')",
    "svc:QueryVersionInfo('nosuch', '/media/a')",
    "svc:QueryVersionInfo('media')",
    "svc:UpdateVersionInfo('media', '/media/a')",
    "svc:CheckNeedUpdateFiles('nosuch')",
    "svc:BathEnsureFileList({'/a', 5})",
    "svc:BathEnsureFileList2('/a')",
    "svc:StartHttpThread(-1)",
    "svc:StartHttpThread(1000)",
    "svc:StartHttpProprityThread('2')",
    "svc:ReSetHttpThreadNums()",
    "svc:NotifyForDownSizeChange('x')",
    "svc:AddDiffSouceInfo({md5 = 'x'})",
    "svc:GetDiffSouceInfo()",
};

TEST_F(ScriptResServiceTest, BadArgumentsGiveNilAndOneWarning) {
    // The pack must exist so that the calls naming 'media' fail on their own bad argument and not
    // on an unknown pack.
    ASSERT_EQ("true", Eval("svc:AddSqliteFilePack('/media', 'media')"));
    for (const char* call : kBadCalls) {
        SCOPED_TRACE(call);
        // Log lines pile up across the loop, so the count is taken anew before every call.
        const int warningsBefore = LinesAtLevel(3);
        // The call runs once, here, and its shape is kept in a global. Reading that global later
        // does not repeat the call, which would add a second warning.
        Run(std::string("shape = Shape(") + call + ")");
        EXPECT_EQ("1:nil", Eval("shape"));
        EXPECT_EQ(warningsBefore + 1, LinesAtLevel(3));
    }
    // The refused thread counts, -1 and 1000, must not have started anything.
    EXPECT_FALSE(service_->IsHttpThreadRunning());
}

TEST_F(ScriptResServiceTest, StopAndUpdateAreRefusedInsideAHandler) {
    ASSERT_EQ("true", Eval("svc:AddSqliteFilePack('/media', 'media')"));
    PutPackFile("media", "/media/a.txt", "a");
    PutPackFile("media", "/media/b.txt", "b");
    // Inner runs while update is delivering a.txt, so its own Stop and update calls would re-enter
    // the service. It stores their shapes in globals for checking once the delivery is over.
    Run("calls = 0\n"
        "function Inner(r) calls = calls + 1; stopShape = Shape(svc:Stop()); updateShape = Shape(svc:update(0)) end\n"
        "CCEngineScriptHelp:RequestAsyncLoad('/media/a.txt', Inner, 1)");
    ASSERT_TRUE(UpdateUntil("calls == 1"));
    EXPECT_EQ("1:nil", Eval("stopShape"));
    EXPECT_EQ("1:nil", Eval("updateShape"));
    // The service still runs: the next request is served.
    Run("later = nil\n"
        "CCEngineScriptHelp:RequestAsyncLoad('/media/b.txt', function(r) later = r end, 1)");
    ASSERT_TRUE(UpdateUntil("later ~= nil"));
    // 0 is the result of a successful load.
    EXPECT_EQ("0", Eval("later"));
    // Outside a handler both are taken.
    EXPECT_EQ("0:nil", Eval("Shape(svc:update(0))"));
    // Stop comes last, since the loads above need a running service.
    EXPECT_EQ("0:nil", Eval("Shape(svc:Stop())"));
}

}  // namespace
