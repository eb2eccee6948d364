/*
 * Checks the host-side replacement for calls into the Java shell. Handlers are registered under a
 * key made of class, method and signature; a static call looks its key up, runs the handler and
 * returns its value, or returns an empty optional when there is none. Calls are kept in a list and
 * also written as text to the record sink, whether or not a handler was found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Recorder.h"
#include "eng/ShellBridge.h"

namespace eng {
namespace {

class ShellBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRecordSink([this](const std::string& kind, const std::string& details) {
            records.push_back(kind + ": " + details);
        });
    }
    // The sink and the global bridge pointer both refer to members of this fixture, so they are
    // cleared before it goes away.
    void TearDown() override {
        SetRecordSink(nullptr);
        ShellBridge::set(nullptr);
    }
    HostShellBridge bridge;
    std::vector<std::string> records;
};

TEST_F(ShellBridgeTest, RegisteredHandlersAnswerAndEveryCallIsLogged) {
    // The parts are joined with "|", and the signature is in JNI form, so overloads of one method
    // get separate keys.
    const std::string rootKey = HostShellBridge::Key("EngineHelper", "getSdcardRootPath", "()Ljava/lang/String;");
    EXPECT_EQ(rootKey, "EngineHelper|getSdcardRootPath|()Ljava/lang/String;");
    bridge.Set(rootKey, [](const std::vector<ShellValue>&) { return ShellValue(std::string("/r")); });
    std::vector<ShellValue> seenArgs;
    // A void method still has to return a value, and NullString stands for nothing. Its record
    // line then ends after the arguments, without an arrow and a result.
    bridge.Set(HostShellBridge::Key("PlatformHelper", "logout", "(Ljava/lang/String;)V"),
               [&](const std::vector<ShellValue>& args) {
                   seenArgs = args;
                   return ShellValue(NullString{});
               });
    ShellBridge::set(&bridge);
    ASSERT_EQ(ShellBridge::get(), &bridge);

    auto root = ShellBridge::get()->CallStatic("EngineHelper", "getSdcardRootPath", "()Ljava/lang/String;", {});
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(std::get<std::string>(*root), "/r");

    auto logout = bridge.CallStatic("PlatformHelper", "logout", "(Ljava/lang/String;)V", {std::string("acc")});
    ASSERT_TRUE(logout.has_value());
    ASSERT_EQ(seenArgs.size(), 1u);
    EXPECT_EQ(std::get<std::string>(seenArgs[0]), "acc");

    // An unregistered method is no error: the caller gets an empty optional, and the call is kept
    // with found set to false.
    auto missing = bridge.CallStatic("EngineHelper", "getScreenInches", "(IF)D", {int32_t(3), 1.5f});
    EXPECT_FALSE(missing.has_value());

    const std::vector<HostShellBridge::Call> calls = bridge.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].key, rootKey);
    EXPECT_TRUE(calls[0].found);
    EXPECT_EQ(calls[1].args.size(), 1u);
    EXPECT_EQ(calls[2].key, "EngineHelper|getScreenInches|(IF)D");
    EXPECT_FALSE(calls[2].found);
    // Arguments follow the signature separated by spaces, then an arrow and the result. The int 3
    // and float 1.5 therefore read "3 1.5", followed by "-> missing".
    EXPECT_EQ(records, (std::vector<std::string>{
                           "shell: EngineHelper.getSdcardRootPath()Ljava/lang/String; -> /r",
                           "shell: PlatformHelper.logout(Ljava/lang/String;)V acc",
                           "shell: EngineHelper.getScreenInches(IF)D 3 1.5 -> missing",
                       }));

    bridge.ClearCalls();
    EXPECT_TRUE(bridge.Calls().empty());
}

TEST_F(ShellBridgeTest, RemovedOrDifferentlySignedMethodsAreMissing) {
    const std::string key = HostShellBridge::Key("EngineHelper", "getScreenWidth", "()I");
    bridge.Set(key, [](const std::vector<ShellValue>&) { return ShellValue(int32_t(1280)); });
    // The signature must match exactly. Asking for a long (J) does not fall back to the registered
    // int (I), and the same method on another class is missing too.
    EXPECT_FALSE(bridge.CallStatic("EngineHelper", "getScreenWidth", "()J", {}).has_value());
    EXPECT_FALSE(bridge.CallStatic("PlatformHelper", "getScreenWidth", "()I", {}).has_value());
    EXPECT_EQ(std::get<int32_t>(*bridge.CallStatic("EngineHelper", "getScreenWidth", "()I", {})), 1280);
    bridge.Remove(key);
    EXPECT_FALSE(bridge.CallStatic("EngineHelper", "getScreenWidth", "()I", {}).has_value());
}

TEST_F(ShellBridgeTest, HandlersMayCallBackIntoTheBridge) {
    // The inner call runs while the outer one is still in progress, so the bridge must not hold a
    // non-recursive lock around a handler. The result is 41 + 1 = 42; a failed inner lookup would
    // give -1.
    bridge.Set("A|outer|()I", [&](const std::vector<ShellValue>&) {
        auto inner = bridge.CallStatic("A", "inner", "()I", {});
        return ShellValue(int32_t(inner ? std::get<int32_t>(*inner) + 1 : -1));
    });
    // Registered after the outer handler that uses it, which works because keys are looked up at
    // call time.
    bridge.Set("A|inner|()I", [](const std::vector<ShellValue>&) { return ShellValue(int32_t(41)); });
    EXPECT_EQ(std::get<int32_t>(*bridge.CallStatic("A", "outer", "()I", {})), 42);
}

TEST(ShellValueText, FormsOfEachKind) {
    // The value types pick the variant alternative, so the string is built explicitly instead of
    // passing a literal. The 64-bit case, 2 to the power 40, would not fit an int, and the
    // fractions are exact in binary, so their text has no rounding digits.
    const std::pair<ShellValue, const char*> cases[] = {
        {NullString{}, "null"},           {true, "true"},         {false, "false"},
        {int32_t(-5), "-5"},              {int64_t(1) << 40, "1099511627776"},
        {0.5f, "0.5"},                    {2.25, "2.25"},         {std::string("a b"), "a b"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ShellValueText(value), text);
}

}  // namespace
}  // namespace eng
