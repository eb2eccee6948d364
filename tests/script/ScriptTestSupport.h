#pragma once
// A fresh script host per test, in a fresh resource root and a fresh working
// directory (loose "scripts/?.lua" files are found relative to it), with every
// line the host logs collected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "diag/Log.h"
#include "eng/FrameDriver.h"
#include "eng/Ref.h"
#include "eng/ScriptEngineProtocol.h"
#include "script/LuaHeaders.h"
#include "script/PackageReader.h"
#include "script/ScriptError.h"
#include "script/ScriptHost.h"
#include "script/ScriptLog.h"

inline std::string MakeScriptTempDir(const char* tag) {
    std::string pattern = std::string("/tmp/script_test_") + tag + "_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    return made ? made : "";
}

inline void WriteTextFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeScriptTempDir("root");
        cwd_ = MakeScriptTempDir("cwd");
        ASSERT_FALSE(root_.empty());
        ASSERT_FALSE(cwd_.empty());
        oldCwd_ = std::filesystem::current_path().string();
        std::filesystem::current_path(cwd_);
        SetScriptLogObserver([this](int level, const std::string& text) { lines_.emplace_back(level, text); });
        host_ = ScriptHost::GetSingleton();
        host_->SetResourceRoot(root_);
        // As the application does at launch: dying engine objects reach the host.
        eng::ScriptEngineManager::setScriptEngine(host_);
        L = host_->GetState();
        ASSERT_NE(nullptr, L);
    }

    void TearDown() override {
        ScriptHost::DestroySingleton();
        EXPECT_EQ(nullptr, eng::ScriptEngineManager::getScriptEngine());
        eng::AutoreleasePool::current().drain();
        eng::FrameDriver::destroy();
        SetScriptLogObserver(nullptr);
        SetPackageReaderFactory(nullptr);
        ResetScriptErrorDigests();
        LogConfig::g_http_log = 0;
        LogConfig::g_error_http_url.clear();
        std::filesystem::current_path(oldCwd_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        std::filesystem::remove_all(cwd_, ignored);
    }

    // Runs code through the host; fails the test on a load or run error.
    void Run(const std::string& code) { ASSERT_EQ(0, host_->executeString(code.c_str())) << code; }

    // Evaluates a Lua expression and returns it as text (tostring), "" on error.
    std::string Eval(const std::string& expression) {
        std::string out;
        std::string code = "function __eval() return tostring(" + expression + ") end";
        if (host_->executeString(code.c_str()) != 0) return "";
        host_->CallFunctionDirectly("__eval", ">s", &out);
        return out;
    }

    bool Logged(const std::string& text) const { return Count(text) > 0; }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines_) n += line.second == text;
        return n;
    }
    bool LoggedContaining(const std::string& part) const {
        for (const auto& line : lines_) {
            if (line.second.find(part) != std::string::npos) return true;
        }
        return false;
    }

    ScriptHost* host_ = nullptr;
    lua_State* L = nullptr;
    std::string root_;
    std::string cwd_;
    std::string oldCwd_;
    std::vector<std::pair<int, std::string>> lines_;
};
