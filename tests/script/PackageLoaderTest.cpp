// The package loader over real packages: require through package.loaders,
// errors, the key setting, binary chunks and reloads.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "package_test_support.h"
#include "script/package/ScriptPackageKey.h"

namespace {

using namespace pkgtest;

// The loader's default reader is the real one: no factory is set here.
class PackageLoaderTest : public ScriptTest {
protected:
    // A loader started with "scripts" reads its packages from the folder scriptspak beside it, so
    // the tests put their packages there.
    std::string PakPath(const std::string& name) const { return root_ + "/scriptspak/" + name; }

    // A package written with another key can be loaded only when ConfigTable.Keys.script_package
    // holds the same key at load time.
    void WritePak(const std::string& name, const std::map<std::string, std::string>& files,
                  uint32_t key = package::kDefaultKey) {
        WriteBytes(PakPath(name), MakePackage(files, key));
    }

    // require through a protected call: "ok:<value>" or "err:<message>".
    std::string Require(const std::string& module) {
        // Wrapped in a function called on the spot, so that both results of pcall become one
        // string for Eval. The module name is pasted into a quoted Lua literal and must not
        // contain a quote or a backslash.
        return Eval("(function() local ok, v = pcall(require, '" + module +
                    "') return (ok and 'ok:' or 'err:') .. tostring(v) end)()");
    }

    // require answers from package.loaded while an entry exists, so without this a test would see
    // the old value again and not the packaged bytes.
    void Forget(const std::string& module) { Run("package.loaded['" + module + "'] = nil"); }
};

TEST_F(PackageLoaderTest, RequireFindsPackagedModulesByTemplate) {
    WritePak("game.pak", {
                             {"scripts/a/b.lua", "local c = require('a.c') return 'b+' .. c"},
                             {"scripts/a/c.lua", "return 'c'"},
                         });
    WritePak("sub/more.pak", {{"scripts/top.lua", "TOP_LOADS = (TOP_LOADS or 0) + 1 return 'top'"}});
    // The packages are written first, because FirstLoader reads the folder at this point.
    ASSERT_EQ(host_->FirstLoader("scripts"), 0);
    // Dots become slashes inside the template, so "a.b" is looked up as scripts/a/b.lua. That
    // module requires a.c in turn, which covers a nested load.
    EXPECT_EQ(Require("a.b"), "ok:b+c");
    // The slash spelling finds the same file, but it is a separate key in package.loaded, so the
    // chunk runs again under this name.
    EXPECT_EQ(Require("a/c"), "ok:c");
    EXPECT_EQ(Require("top"), "ok:top");
    EXPECT_EQ(Require("top"), "ok:top");
    // Two requires but one run: the second came from package.loaded.
    EXPECT_EQ(Eval("TOP_LOADS"), "1");
    // The message names the plain path that was tried and then the packages that were searched,
    // including the one in a subfolder.
    std::string missing = Require("absent.module");
    EXPECT_EQ(missing,
              "err:module 'absent.module' not found: scripts/absent/module.lua, package scriptspak/game.pak, "
              "package scriptspak/sub/more.pak");
}

TEST_F(PackageLoaderTest, FailingModulesFailAloneAndTheOthersLoad) {
    // The map sorts by path, so the "z" in zdamaged.lua puts that file last, where the damage
    // below can hit it alone.
    Bytes good = MakePackage({{"scripts/ok.lua", "return 'fine'"},
                              {"scripts/raises.lua", "error('raised at load')"},
                              {"scripts/syntax.lua", "return = 1"},
                              {"scripts/zdamaged.lua", "return 'never seen'"}});
    // Damage the last stored file only (it ends the data block).
    good[good.size() - 3] ^= 0x21;
    WriteBytes(PakPath("game.pak"), good);
    // The load succeeds despite the damage, because a stored file is decoded when it is required
    // and not when the package is read.
    ASSERT_EQ(host_->FirstLoader("scripts"), 0);

    EXPECT_NE(Require("raises").find("raised at load"), std::string::npos);
    std::string syntax = Require("syntax");
    // rfind with position 0 matches at the start only, so this tests the beginning of the message
    // and leaves the parser's own wording open.
    EXPECT_EQ(syntax.rfind("err:error loading module 'syntax' from file 'syntax':", 0), 0u) << syntax;
    std::string damaged = Require("zdamaged");
    EXPECT_EQ(damaged.rfind("err:error loading module 'zdamaged' from file 'zdamaged':", 0), 0u) << damaged;
    // A damaged file has its own message with its path in the package, so it cannot be confused
    // with a module that was not found.
    EXPECT_NE(damaged.find("scripts/zdamaged.lua is in a script package but does not decode"), std::string::npos)
        << damaged;
    EXPECT_EQ(Require("ok"), "ok:fine");
}

TEST_F(PackageLoaderTest, BinaryChunksAreRefused) {
    std::string chunk;
    // The chunk is dumped by the host's own Lua, so a refusal cannot be put down to a foreign
    // bytecode format.
    Run("__chunk = string.dump(function() return 'compiled' end)");
    ASSERT_EQ(host_->getLuaVariable("s>s", "__chunk", &chunk), 0);
    // Lua's binary chunks begin with the byte 0x1B. Checking it here ensures that the test packs
    // real bytecode and not plain text.
    ASSERT_EQ(uint8_t(chunk[0]), 0x1B);
    WritePak("game.pak", {{"scripts/compiled.lua", chunk}, {"scripts/source.lua", "return 'source'"}});
    ASSERT_EQ(host_->FirstLoader("scripts"), 0);
    std::string refused = Require("compiled");
    EXPECT_EQ(refused.rfind("err:error loading module 'compiled' from file 'compiled':", 0), 0u) << refused;
    EXPECT_NE(refused.find("binary chunks are not accepted"), std::string::npos) << refused;
    // Refusing one module leaves source.lua in the same package usable.
    EXPECT_EQ(Require("source"), "ok:source");
}

TEST_F(PackageLoaderTest, KeyComesFromTheSettingAtEveryLoad) {
    WritePak("game.pak", {{"scripts/keyed.lua", "return 'first key'"}}, 0x12345678);
    // The setting must be in place before FirstLoader, since the key is taken when the packages
    // are read.
    Run("ConfigTable = { Keys = { script_package = 0x12345678 } }");
    ASSERT_EQ(host_->FirstLoader("scripts"), 0);
    EXPECT_EQ(Require("keyed"), "ok:first key");

    WritePak("game.pak", {{"scripts/keyed.lua", "return 'second key'"}}, 0x0BADF00D);
    Run("ConfigTable.Keys.script_package = 0x0BADF00D");
    // ReLoader looks up the key again. Had it kept the first one, the package rewritten with the
    // second key would fail to parse.
    ASSERT_EQ(host_->ReLoader("scripts"), 0);
    Forget("keyed");
    EXPECT_EQ(Require("keyed"), "ok:second key");

    // Without the setting, the default key applies.
    WritePak("game.pak", {{"scripts/keyed.lua", "return 'default key'"}});
    Run("ConfigTable = nil");
    ASSERT_EQ(host_->ReLoader("scripts"), 0);
    Forget("keyed");
    EXPECT_EQ(Require("keyed"), "ok:default key");
}

TEST(ScriptPackageKey, ReadsOnlyANumberSetting) {
    // A missing table or a value of the wrong type falls back to the default, even the string
    // '0x1234', which Lua itself could convert. Numbers are reduced to 32 bits, so 4294967295 and
    // -1 both give 0xFFFFFFFF. The last case would raise an error if the lookup honoured __index.
    struct Case {
        const char* setup;
        uint32_t key;
    } cases[] = {
        {"", package::kDefaultKey},
        {"ConfigTable = 5", package::kDefaultKey},
        {"ConfigTable = { Keys = 'x' }", package::kDefaultKey},
        {"ConfigTable = { Keys = { script_package = '0x1234' } }", package::kDefaultKey},
        {"ConfigTable = { Keys = { script_package = 0x1234 } }", 0x1234},
        {"ConfigTable = { Keys = { script_package = 4294967295 } }", 0xFFFFFFFF},
        {"ConfigTable = { Keys = { script_package = -1 } }", 0xFFFFFFFF},
        // No script code runs while the key is read.
        {"ConfigTable = setmetatable({}, { __index = function() error('ran') end })", package::kDefaultKey},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps one case's ConfigTable out of the next.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_dostring(L, c.setup), 0) << c.setup;
        EXPECT_EQ(ReadScriptPackageKey(L), c.key) << c.setup;
        // The lookup must leave the Lua stack as it found it, on the fallback paths too.
        EXPECT_EQ(lua_gettop(L), 0);
        lua_close(L);
    }
}

TEST_F(PackageLoaderTest, ReloadServesNewBytesAndKeepsTheLastGoodTree) {
    WritePak("game.pak", {{"scripts/main.lua", "MAIN_LOADS = (MAIN_LOADS or 0) + 1 MAIN_TEXT = 'v1'"},
                          {"scripts/m.lua", "return 'v1'"}});
    ASSERT_EQ(host_->FirstLoader("scripts"), 0);
    // main.lua returns nothing, and require then stores and returns true.
    EXPECT_EQ(Require("main"), "ok:true");
    // Re-requiring from the packages already read decodes the same bytes again.
    host_->HotUpdateAllScripts(false);
    host_->HotUpdateAllScripts(false);
    // One run from require plus one from each of the two hot updates makes 3.
    EXPECT_EQ(Eval("MAIN_LOADS"), "3");
    EXPECT_EQ(Eval("MAIN_TEXT"), "v1");

    WritePak("game.pak", {{"scripts/main.lua", "MAIN_TEXT = 'v2'"}, {"scripts/m.lua", "return 'v2'"}});
    ASSERT_EQ(host_->ReLoader("scripts"), 0);
    // ReLoader replaces the packages but not the modules already loaded. m shows its new text only
    // after being forgotten, and main only after the hot update.
    Forget("m");
    EXPECT_EQ(Require("m"), "ok:v2");
    host_->HotUpdateAllScripts(false);
    EXPECT_EQ(Eval("MAIN_TEXT"), "v2");

    // A broken replacement: the reload fails and the tree read last stays.
    WriteBytes(PakPath("game.pak"), ToBytes("ADFS but not really a package"));
    // The result is -1, and the check after Forget proves that v2 is decoded from the tree kept in
    // memory, since the file on disk is now broken.
    EXPECT_EQ(host_->ReLoader("scripts"), -1);
    EXPECT_TRUE(Logged("Parse Package Failed!"));
    Forget("m");
    EXPECT_EQ(Require("m"), "ok:v2");
}

TEST_F(PackageLoaderTest, CommittedPackageLoads) {
    ASSERT_TRUE(PathTool::CreateDirectories(root_ + "/scriptspak"));
    WriteBytes(PakPath("known.pak"), ReadBytes(KnownPakPath()));
    // Replaces the host's loginfo before main is required, so the line that main reports can be
    // read back as a global. table.concat accepts strings and numbers only, so a raw boolean
    // argument would raise an error.
    Run("function loginfo(...) KNOWN_LINE = table.concat({...}, ' ') end");
    ASSERT_EQ(host_->FirstLoader("scripts"), 0);
    EXPECT_EQ(Require("systool.systool"), "ok:true");
    EXPECT_EQ(Eval("SYSTOOL_LOADED"), "true");
    EXPECT_EQ(Require("main"), "ok:true");
    EXPECT_EQ(Eval("KNOWN_LINE"), "KNOWN 42 true");
}

}  // namespace
