// After Close() every entry returns its failure code and never touches the state.
#include <functional>

#include "eng/Node.h"
#include "script/ScriptObjects.h"
#include "ScriptTestSupport.h"

namespace {

using ScriptClose = ScriptTest;

// Gives the closed host one call through each entry that returns a code, then the ones that return
// nothing, and checks that no caller's variable changed and only one line was logged.
TEST_F(ScriptClose, EveryEntryFailsQuietlyAfterClose) {
    eng::Node* node = eng::Node::create();
    // The test's own reference, given back by the release near the end, after the host has closed.
    node->retain();
    // Gives the node a script handle before the close, so its later release concerns an object
    // that scripts once knew.
    PushScriptObject(L, node);
    lua_pop(L, 1);
    host_->Close();
    host_->Close();  // idempotent
    EXPECT_TRUE(host_->IsClosed());
    EXPECT_EQ(nullptr, host_->GetState());
    // Drops whatever setup and closing logged, because the line count at the end has to start from
    // zero.
    lines_.clear();

    int value = 5;
    std::string text = "kept";
    // Failure codes follow each entry's normal meaning: calls and variable access give 1, loading
    // gives -1, and entries that return a pushed count or the script's own value give 0.
    struct Case {
        const char* call;
        std::function<int()> run;
        int failure;
    } cases[] = {
        {"CallFunctionDirectly", [&] { return host_->CallFunctionDirectly("f", ">i", &value); }, 1},
        {"CallGlobalFunctionAdv", [&] { return host_->CallGlobalFunctionAdv("f", ""); }, 1},
        {"CallFunctionInStackTop", [&] { return host_->CallFunctionInStackTop("f", ""); }, 1},
        {"pushFunction", [&] { return host_->pushFunction(1); }, 0},
        {"executeFunctionByHandler", [&] { return host_->executeFunctionByHandler(1, 0); }, 0},
        {"executeGlobalFunction", [&] { return host_->executeGlobalFunction("f"); }, 0},
        {"executeSchedule", [&] { return host_->executeSchedule(1, 0.5f); }, 0},
        {"executeString", [&] { return host_->executeString("x = 1"); }, -1},
        {"executeScriptFile", [&] { return host_->executeScriptFile("x.lua"); }, -1},
        {"PCallFunction", [&] { return host_->PCallFunction(0, 0); }, 1},
        {"pushLuaGlobal", [&] { return host_->pushLuaGlobal("f"); }, 0},
        {"PushMemberInTableHandle", [&] { return host_->PushMemberInTableHandle(1, "k"); }, 0},
        {"getLuaVariable", [&] { return host_->getLuaVariable("ss>s", "a", "b", &text); }, 1},
        {"setLuaVariable", [&] { return host_->setLuaVariable("ss>i", "a", "b", 1); }, 1},
        {"FirstLoader", [&] { return host_->FirstLoader("dir"); }, -1},
        {"ReLoader", [&] { return host_->ReLoader("dir"); }, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.failure, c.run()) << c.call;
    // These entries have no result to compare. They pass by returning normally and by adding no
    // line to the log checked below.
    host_->SaveStackTop();
    host_->RestoreStackTop();
    host_->RemoveTableHandle(1);
    host_->removeScriptHandler(1);
    host_->LoadConfigFile();
    host_->HotUpdateAllScripts(true);
    host_->addSearchPath("dir");
    host_->SetGcStepmul(100);
    eng::FrameDriver::shared()->reloadScripts(true);
    node->release();  // dies with the host still registered as script engine
    // Both variables were offered as result destinations above, so unchanged values show that
    // nothing was written through them.
    EXPECT_EQ(5, value);
    EXPECT_EQ("kept", text);
    ASSERT_EQ(1u, lines_.size()) << "logged once";
    // The one line names the entry called first, so moving another case to the top of the table
    // would change the expected text.
    EXPECT_EQ("ScriptHost::CallFunctionDirectly called after Close; ignored", lines_[0].second);
}

// A global set in the old state must be gone in the new one, while the libraries installed at
// start-up must be back.
TEST_F(ScriptClose, DestroyedSingletonIsReplacedByAFreshState) {
    Run("leftover = 1");
    ScriptHost::DestroySingleton();
    // Existing() reports the missing host without creating one. GetSingleton() on the next line is
    // what builds it.
    EXPECT_EQ(nullptr, ScriptHost::Existing());
    host_ = ScriptHost::GetSingleton();
    host_->SetResourceRoot(root_);
    // The fixture keeps its own copies of the host and the state. Both belong to the destroyed
    // host and must be replaced before Eval is used again.
    L = host_->GetState();
    EXPECT_EQ("nil", Eval("leftover"));
    EXPECT_EQ("function", Eval("type(bit.toint)"));
}

}  // namespace
