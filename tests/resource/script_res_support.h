#pragma once
// A fresh script host with a fresh resource service over the same temporary
// root: the service's loader thread runs, packs are registered by the test, and
// UpdateUntil plays the frame loop that delivers completions.
#include <chrono>
#include <string>
#include <thread>

#include "../script/ScriptTestSupport.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResService.h"

class ScriptResTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        service_ = ResService::sharedResService();
        service_->SetGameRootPath(root_);
        service_->SetGameTempRootPath(root_ + "/tmp");
        service_->Start();
    }

    void TearDown() override {
        // Pending callers release their handlers while the script state is still open.
        if (ResService* service = ResService::Existing()) {
            service->Stop();
            service->release();
        }
        ScriptTest::TearDown();
    }

    // Stores bytes at path in the named pack, as a finished download would.
    void PutPackFile(const std::string& pack, const std::string& path, const std::string& bytes, int version = 1) {
        BaseFilePack* target = service_->GetFilePack(pack);
        ASSERT_NE(nullptr, target) << pack;
        RealPathInfo info = ResService::GetRealPathInfo(path);
        ASSERT_TRUE(target->WriteFile(info, reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                      version, ""));
    }

    // Calls update() as the frame loop does until the Lua expression is true.
    bool UpdateUntil(const std::string& expression, int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            service_->update(0.016f);
            if (Eval(expression) == "true") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Frames for a while, so anything that was going to be delivered has been.
    void UpdateFor(int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            service_->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int LinesAtLevel(int level) const {
        int n = 0;
        for (const auto& line : lines_) n += line.first == level;
        return n;
    }

    ResService* service_ = nullptr;
};
