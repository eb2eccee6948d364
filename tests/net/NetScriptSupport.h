#pragma once
// A fresh script host (fresh resource root and working directory) with the
// network modules open, every line the host logs collected, and the network
// singletons torn down after each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "NetTestSupport.h"
#include "eng/FrameDriver.h"
#include "eng/Ref.h"
#include "eng/ScriptEngineProtocol.h"
#include "net/CCNetManager.h"
#include "net/MessageFiles.h"
#include "net/NetworkManager.h"
#include "script/LuaHeaders.h"
#include "script/ScriptError.h"
#include "script/ScriptHost.h"
#include "script/ScriptLog.h"

namespace nettest {

inline std::string MakeTempDir(const char* tag) {
    std::string pattern = std::string("/tmp/net_test_") + tag + "_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    return made ? made : "";
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class NetScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir("root");
        cwd_ = MakeTempDir("cwd");
        ASSERT_FALSE(root_.empty());
        ASSERT_FALSE(cwd_.empty());
        oldCwd_ = std::filesystem::current_path().string();
        std::filesystem::current_path(cwd_);
        SetScriptLogObserver([this](int level, const std::string& text) { lines_.emplace_back(level, text); });
        host_ = ScriptHost::GetSingleton();
        host_->SetResourceRoot(root_);
        eng::ScriptEngineManager::setScriptEngine(host_);
        L = host_->GetState();
        ASSERT_NE(nullptr, L);
        SetFileSendDirectory(root_ + "/cache");
        SetFileSavePath("");
        SetFileSaveFormate("tmp");
    }

    void TearDown() override {
        if (CCNetManager* manager = CCNetManager::Existing()) manager->DeleteMe();
        NetworkManager::DestroySingleton();
        ScriptHost::DestroySingleton();
        eng::AutoreleasePool::current().drain();
        eng::FrameDriver::destroy();
        SetScriptLogObserver(nullptr);
        ResetScriptErrorDigests();
        std::filesystem::current_path(oldCwd_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        std::filesystem::remove_all(cwd_, ignored);
    }

    void Run(const std::string& code) { ASSERT_EQ(0, host_->executeString(code.c_str())) << code; }

    // A Lua expression as text (tostring); "" on error.
    std::string Eval(const std::string& expression) {
        std::string out;
        std::string code = "function __eval() return tostring((" + expression + ")) end";
        if (host_->executeString(code.c_str()) != 0) return "";
        host_->CallFunctionDirectly("__eval", ">s", &out);
        return out;
    }

    // Lines at level 1 (what client.log shows as "Error").
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& line : lines_)
            if (line.first == 1) out.push_back(line.second);
        return out;
    }

    ScriptHost* host_ = nullptr;
    lua_State* L = nullptr;
    std::string root_;
    std::string cwd_;
    std::string oldCwd_;
    std::vector<std::pair<int, std::string>> lines_;
};

}  // namespace nettest
