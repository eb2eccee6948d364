// Configuration scripts, search paths, the package loader and reloads.
#include <map>

#include "script/EncryptLuaLoader.h"
#include "ScriptTestSupport.h"

namespace {

// A package reader holding scripts in memory and noting every path asked for.
class FakePackageReader : public IPackageReader {
public:
    // The state lives outside the reader because the reader is handed over as a unique_ptr and
    // made anew on a reload. The test fills in files beforehand and reads the notes afterwards
    // through this struct.
    struct Shared {
        std::map<std::string, std::string> files;
        std::vector<std::string> asked;
        bool initResult = true;
        std::vector<std::string> initDirectories;
    };
    explicit FakePackageReader(Shared* shared) : shared_(shared) {}
    // The directory is noted even when the result is set to false, which is how a test plays an
    // unreadable package.
    bool Init(const std::string& directory) override {
        shared_->initDirectories.push_back(directory);
        return shared_->initResult;
    }
    bool Has(const std::string& path) override { return shared_->files.count(path) > 0; }
    bool GetFileBuff(const std::string& path, std::string* bytes) override {
        // The path is noted before the lookup, so misses show up as well. Tests depend on this to
        // check the order of the search and where it stops.
        shared_->asked.push_back(path);
        auto it = shared_->files.find(path);
        if (it == shared_->files.end()) return false;
        *bytes = it->second;
        return true;
    }

private:
    Shared* shared_;
};

class ScriptLoader : public ScriptTest {
protected:
    void UseFakeReader() {
        // The factory has to be set before FirstLoader, which asks for a reader. The readers it
        // makes share packages_, so notes from a reload add to the earlier ones.
        SetPackageReaderFactory([this] { return std::make_unique<FakePackageReader>(&packages_); });
    }
    // package.loaders is the list of searchers that require walks through in Lua 5.1 and LuaJIT.
    int LoaderCount() { return std::stoi(Eval("#package.loaders")); }
    FakePackageReader::Shared packages_;
};

// Each script counts its own loads. A count of 2 after two calls shows that the second call runs
// the files again, where a plain require would return the cached module.
TEST_F(ScriptLoader, ConfigurationScriptsLoadFromTheRootEveryTime) {
    for (const char* name : {"scriptspak/engineconfig", "platform/platform", "scriptspak/device", "scriptspak/cn"}) {
        WriteTextFile(root_ + "/" + name + ".lua",
                      std::string("ConfigLoads = ConfigLoads or {} ConfigLoads['") + name +
                          "'] = (ConfigLoads['" + name + "'] or 0) + 1 table.insert(ConfigOrder or {}, '" + name +
                          "') ConfigTable = ConfigTable or {fps = 30}");
    }
    // The list has to exist before the load, because the scripts insert into a throwaway table
    // when ConfigOrder is nil.
    Run("ConfigOrder = {}");
    host_->LoadConfigFile();
    host_->LoadConfigFile();
    EXPECT_EQ("2", Eval("ConfigLoads['scriptspak/engineconfig']"));
    EXPECT_EQ("2", Eval("ConfigLoads['scriptspak/cn']"));
    // The fifth entry is the first script again, so the second call repeats the same order from
    // the start.
    EXPECT_EQ("scriptspak/engineconfig platform/platform scriptspak/device scriptspak/cn scriptspak/engineconfig",
              Eval("table.concat(ConfigOrder, ' ', 1, 5)"));
    int fps = 45;
    // The letters before '>' are the keys to follow: first the global ConfigTable, then its field
    // fps. The start value 45 shows that 30 was really written.
    EXPECT_EQ(0, host_->getLuaVariable("ss>i", "ConfigTable", "fps", &fps));
    EXPECT_EQ(30, fps);
    // The module path grows by one entry per call.
    EXPECT_EQ(";" + root_ + "//?.lua;" + root_ + "//?.lua", Eval("package.path"));
}

TEST_F(ScriptLoader, MissingConfigurationIsReportedNotFatal) {
    host_->LoadConfigFile();
    EXPECT_TRUE(LoggedContaining("module 'scriptspak/engineconfig' not found"));
    EXPECT_TRUE(Logged("Call Function[require] Error."));
    EXPECT_EQ(0, lua_gettop(L));
}

// Both FirstLoader and ReLoader add one loader and open the packages once, so the loader count
// rises by two over this test. The reader is given the scriptspak directory under the root, not
// the scripts directory passed in.
TEST_F(ScriptLoader, FirstLoaderInstallsOnePackageLoader) {
    UseFakeReader();
    const int before = LoaderCount();
    // The path is added before the load, which then writes the sorted set into package.path.
    host_->AddLuaPath("zeta");
    ASSERT_EQ(0, host_->FirstLoader((root_ + "/scripts").c_str()));
    EXPECT_EQ(before + 1, LoaderCount());
    EXPECT_EQ("main", host_->MainModuleName());
    EXPECT_EQ("systool/systool", host_->SystemToolModuleName());
    ASSERT_EQ(1u, packages_.initDirectories.size());
    EXPECT_EQ(root_ + "/scriptspak", packages_.initDirectories[0]);
    // Every search path in sorted order.
    EXPECT_EQ(";" + root_ + "/scripts/?.lua;scripts/?.lua;zeta/?.lua", Eval("package.path"));

    EXPECT_EQ(0, host_->ReLoader("ignored"));
    EXPECT_EQ(before + 2, LoaderCount());
    EXPECT_EQ(2u, packages_.initDirectories.size());
}

// Dots in the module name become slashes before each template is filled in. The empty template
// between the two semicolons is skipped, and the search ends at the first hit, so y/a/b.lua is not
// asked for.
TEST_F(ScriptLoader, RequireLooksUpEveryTemplateUntilOneHits) {
    packages_.files["scripts/a/b.lua"] = "loaded_name = ... return 42";
    UseFakeReader();
    ASSERT_EQ(0, host_->FirstLoader("ignored"));
    // The path is replaced after the loader was installed, so the loader has to read package.path
    // at the time of the require.
    Run("package.path = 'x/?.lua;;scripts/?.lua;y/?.lua'");
    EXPECT_EQ("42", Eval("require('a.b')"));
    EXPECT_EQ((std::vector<std::string>{"x/a/b.lua", "scripts/a/b.lua"}), packages_.asked);
    // The chunk gets the module name as its argument, in the dotted form that was required.
    EXPECT_EQ("a.b", Eval("loaded_name"));

    packages_.asked.clear();
    // Not found anywhere: the message names every place looked at.
    EXPECT_EQ("module 'c.d' not found: x/c/d.lua, scripts/c/d.lua, y/c/d.lua, no script package in",
              Eval("select(2, pcall(require, 'c.d')):match(\"module 'c.d' not found: .* in\")"));
    EXPECT_EQ((std::vector<std::string>{"x/c/d.lua", "scripts/c/d.lua", "y/c/d.lua"}), packages_.asked);
}

// Loose scripts are listed at each (re)load: they still win over packaged
// ones, names they lack go on to the packages without a probe, and a file
// added later counts from the next reload on.
TEST_F(ScriptLoader, LooseScriptsAreListedAtEachLoadAndStillWin) {
    packages_.files["scripts/m.lua"] = "return 'packaged m'";
    packages_.files["scripts/only/packaged.lua"] = "return 'packaged only'";
    UseFakeReader();
    const std::string loose = root_ + "/loose";
    WriteTextFile(loose + "/m.lua", "return 'loose m'");
    WriteTextFile(loose + "/sub/n.lua", "return 'loose n'");
    // The directory has to be registered before FirstLoader, because that is when its files are
    // listed.
    host_->AddLuaPath(loose.c_str());
    ASSERT_EQ(0, host_->FirstLoader("ignored"));
    EXPECT_EQ("loose m", Eval("require('m')"));
    EXPECT_EQ("loose n", Eval("require('sub.n')"));
    EXPECT_EQ("packaged only", Eval("require('only.packaged')"));
    const std::string missing = Eval("select(2, pcall(require, 'nope.x'))");
    // The loose place is still named in the message, although the listing already shows that the
    // file is not there.
    EXPECT_EQ(0u, missing.find("module 'nope.x' not found: " + loose + "/nope/x.lua")) << missing;

    WriteTextFile(loose + "/late.lua", "return 'late'");
    // The file exists on disk but not in the list made by FirstLoader, so the require fails until
    // ReLoader lists the directory again.
    EXPECT_EQ("false", Eval("pcall(require, 'late')"));
    ASSERT_EQ(0, host_->ReLoader("ignored"));
    EXPECT_EQ("late", Eval("require('late')"));

    WriteTextFile(loose + "/later.lua", "return 'later'");
    host_->HotUpdateAllScripts(false);  // the developer's reload command
    EXPECT_EQ("later", Eval("require('later')"));
}

TEST_F(ScriptLoader, BrokenPackagedScriptNamesTheLoadError) {
    packages_.files["scripts/bad.lua"] = "this is not lua";
    UseFakeReader();
    ASSERT_EQ(0, host_->FirstLoader("ignored"));
    const std::string message = Eval("select(2, pcall(require, 'bad'))");
    EXPECT_EQ(0u, message.find("error loading module 'bad' from file 'bad':\n\t[string \"bad\"]:1:")) << message;
}

TEST_F(ScriptLoader, BinaryChunksAreRefused) {
    std::string chunk;
    // string.dump yields bytecode from the same Lua that would load it, so the refusal cannot come
    // from a version mismatch.
    Run("__chunk = string.dump(function() return 'compiled' end)");
    ASSERT_EQ(0, host_->getLuaVariable("s>s", "__chunk", &chunk));
    packages_.files["scripts/compiled.lua"] = chunk;
    UseFakeReader();
    ASSERT_EQ(0, host_->FirstLoader("ignored"));
    EXPECT_EQ("error loading module 'compiled' from file 'compiled':\n\tbinary chunks are not accepted",
              Eval("select(2, pcall(require, 'compiled'))"));
}

// The packages are opened before anything is changed: on failure the result is -1, the loader
// count is as before and the main module name is still empty.
TEST_F(ScriptLoader, UnreadablePackagesInstallNoLoader) {
    packages_.initResult = false;
    UseFakeReader();
    const int before = LoaderCount();
    EXPECT_EQ(-1, host_->FirstLoader("ignored"));
    EXPECT_TRUE(Logged("Parse Package Failed!"));
    EXPECT_EQ(before, LoaderCount());
    EXPECT_EQ("", host_->MainModuleName());
}

// No factory is set here. A reader without scripts is not an error at load time; it shows up later
// as a failed require.
TEST_F(ScriptLoader, DefaultReaderHoldsNothingAndSucceeds) {
    ASSERT_EQ(0, host_->FirstLoader("ignored"));
    EXPECT_EQ("true", Eval("not pcall(require, 'anything')"));
}

// An update empties package.loaded except for the initial modules, then requires the main module
// again if there is one. The libraries have to stay the same tables, because scripts hold
// references to them.
TEST_F(ScriptLoader, HotUpdateClearsOnlyWhatScriptsLoaded) {
    packages_.files["scripts/main.lua"] = "MainLoads = (MainLoads or 0) + 1 return true";
    packages_.files["scripts/game/util.lua"] = "return {}";
    UseFakeReader();
    EXPECT_TRUE(host_->InitialModules().count("bit"));
    EXPECT_TRUE(host_->InitialModules().count("string"));
    // Without a main module the update only clears.
    Run("require 'bit' json = require 'cjson'");
    // FirstLoader has not run yet, so there is no main module name and nothing is required or
    // timed.
    host_->HotUpdateAllScripts(true);
    EXPECT_FALSE(LoggedContaining("Require MainFile Time Cost:"));

    ASSERT_EQ(0, host_->FirstLoader("ignored"));
    Run("require 'main' require 'game.util'");
    lines_.clear();
    // The first require made MainLoads 1 and this update makes it 2. game.util is cleared and
    // stays out, since main does not require it.
    host_->HotUpdateAllScripts(true);
    EXPECT_EQ("2", Eval("MainLoads"));
    EXPECT_EQ("nil", Eval("package.loaded['game.util']"));
    EXPECT_EQ("true", Eval("package.loaded.bit == bit and package.loaded.string == string"));
    EXPECT_EQ("true", Eval("require('bit') == bit and require('string') == string"));
    EXPECT_EQ("[1]", Eval("require('cjson').encode({1})"));
    EXPECT_TRUE(LoggedContaining("Require MainFile Time Cost:"));

    lines_.clear();
    // The flag just decides whether the time is logged: with false the main module still runs
    // again, giving 3, but no cost line appears.
    eng::FrameDriver::shared()->reloadScripts(false);  // the frame driver's hook reaches the host
    EXPECT_EQ("3", Eval("MainLoads"));
    EXPECT_FALSE(LoggedContaining("Require MainFile Time Cost:"));
}

}  // namespace
