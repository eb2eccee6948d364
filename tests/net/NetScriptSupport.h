#pragma once
// The script fixture with the network modules open and the network singletons
// torn down after each test.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../script/ScriptTestSupport.h"
#include "NetTestSupport.h"
#include "net/CCNetManager.h"
#include "net/MessageFiles.h"
#include "net/NetworkManager.h"

namespace nettest {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class NetScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        SetFileSendDirectory(root_ + "/cache");
        SetFileSavePath("");
        SetFileSaveFormate("tmp");
    }

    void TearDown() override {
        if (CCNetManager* manager = CCNetManager::Existing()) manager->DeleteMe();
        NetworkManager::DestroySingleton();
        ScriptTest::TearDown();
    }

    // A Lua expression as text; unlike the base form an expression with no value
    // (a setter's empty return) gives "nil" rather than "".
    std::string Eval(const std::string& expression) { return ScriptTest::Eval("(" + expression + ")"); }

    // Lines at level 1 (what client.log shows as "Error").
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& line : lines_)
            if (line.first == 1) out.push_back(line.second);
        return out;
    }
};

}  // namespace nettest
