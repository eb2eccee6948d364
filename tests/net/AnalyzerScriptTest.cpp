// Messages, connects and disconnects as the game scripts see them: through
// CCNetManager, the analyzer and the script globals, over real loopback TCP.
#include <gtest/gtest.h>

#include "NetScriptSupport.h"

namespace {

using namespace nettest;

// Drives the network manager from Lua while the C++ side plays the remote peer over loopback
// sockets. These handlers append one text entry per callback to the Lua table calls; a test sends
// frames, pumps nm:Update() until enough entries exist and compares the joined text, which checks
// order and content together. StartNetwork must run first, since it sets the global nm that the
// other helpers use. OnNetRecv divides by 3 because the hex dump takes three characters per byte,
// and OnHandleSceneChange returns the previous scene so that the caller can restore it.
const char kHandlers[] = R"(
    calls = {}
    scene = 0
    function OnNetRecv(t, id)
        calls[#calls + 1] = "recv " .. t .. " " .. id .. " " .. #Protocal.MsgToHexString() / 3
    end
    function OnHandleSceneChange(key)
        calls[#calls + 1] = "scene " .. key
        local previous = scene
        scene = key
        return previous
    end
    function OnNetDisconnect(id) calls[#calls + 1] = "disconnect " .. id end
    function OnNetAsyncConnected(ok, seq, id) calls[#calls + 1] = "async " .. tostring(ok) .. " " .. seq .. " " .. id end
    function Calls() return table.concat(calls, "|") end
)";

class AnalyzerScript : public NetScriptTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because Run needs the script environment it prepares.
        NetScriptTest::SetUp();
        Run(kHandlers);
    }
    void StartNetwork() { Run("nm = CCNetManager:sharedNetManager() nm:Start()"); }
    // Connects the script to a fresh peer of listener; the script's id.
    std::string ConnectScript(Listener& listener, Peer* peer) {
        // Connect can finish before Accept is called, because the kernel completes connections
        // into the listener's backlog; that lets one thread do both.
        Run("id = nm:Connect('127.0.0.1', " + std::to_string(listener.Port()) + ", 1000)");
        *peer = listener.Accept();
        EXPECT_TRUE(peer->Valid());
        return Eval("id");
    }
    std::string Calls() { return Eval("Calls()"); }
    int CallCount() { return std::stoi(Eval("#calls")); }
    // Stops at count or more, so a surplus call can go unseen; tests that need an exact number
    // call Settle and compare afterwards.
    bool PumpCalls(int count, int timeoutMs = 3000) {
        return PumpUntil([this] { Run("nm:Update()"); }, [&] { return CallCount() >= count; }, timeoutMs);
    }
    // The condition never holds, so this keeps updating for the full time and gives unwanted
    // callbacks a chance to show up.
    void Settle(int ms) {
        PumpUntil([this] { Run("nm:Update()"); }, [] { return false; }, ms);
    }
};

TEST_F(AnalyzerScript, EveryMessageOfFourTo131072BytesReachesOnNetRecvWithItsConnection) {
    StartNetwork();
    Listener listener;
    Peer peer;
    std::string id = ConnectScript(listener, &peer);
    // Seven frames, four calls. "abc" is too short to hold a type; 4 + 131068 = 131072 bytes just
    // passes, while 4 + 131069 and the 1048576-byte frame are dropped without ending the
    // connection. Type 0x80000001 reaches Lua as a signed number, -2147483647.
    std::string stream = Frame(Message(5, "\x01\x02")) + Frame(Message(6)) + Frame("abc") +
                         Frame(Message(0x80000001u, std::string(131068, 'x'))) +
                         Frame(Message(8, std::string(131069, 'y'))) + Frame(std::string(1048576, 'z')) +
                         Frame(Message(9, "end"));
    // The stream is over a megabyte and SendAll blocks, so sending from this thread could fill the
    // socket buffers before anything pumps the receiving side.
    std::thread writer([&] { peer.SendAll(stream); });
    ASSERT_TRUE(PumpCalls(4));
    writer.join();
    Settle(100);
    EXPECT_EQ("recv 5 " + id + " 2|recv 6 " + id + " 0|recv -2147483647 " + id + " 131068|recv 9 " + id + " 3",
              Calls());
}

TEST_F(AnalyzerScript, SceneWrappedMessagesSwitchTheSceneAroundTheInnerMessage) {
    Run("ConfigTable = { ScriptModule = { scene_protocal = 9 } }");
    StartNetwork();
    Listener listener;
    Peer peer;
    std::string id = ConnectScript(listener, &peer);
    // The inner length is passed separately from the inner bytes so that a test can make the two
    // disagree.
    auto wrapped = [](uint32_t key, uint32_t innerLength, const std::string& inner) {
        return Frame(LE32(9) + LE32(key) + LE32(innerLength) + inner);
    };
    std::string inner = Message(77, "ab");
    ASSERT_TRUE(peer.SendAll(wrapped(42, 6, inner)));
    ASSERT_TRUE(PumpCalls(3));
    // The handler returned 0 as the previous scene for key 42, and that 0 is what the closing
    // scene call carries.
    EXPECT_EQ("scene 42|recv 77 " + id + " 2|scene 0", Calls());

    // Hostile wrappers: no script call, the connection stays.
    Run("calls = {}");
    // The inner message is 6 bytes, so 3 is too small and 7 is one byte too many; 0xFFFFFFF0 would
    // be -16 if read as signed. The fifth wrapper is exactly 12 + 4 = 16 bytes, the smallest that
    // is accepted.
    std::string hostile = Frame(LE32(9) + LE32(1) + LE32(4)) +               // shorter than 16 bytes
                          wrapped(1, 3, inner) +                               // inner length below 4
                          wrapped(1, 7, inner) +                               // past the payload
                          wrapped(1, 0xFFFFFFF0u, inner) +                     // far past it
                          wrapped(5, 4, Message(78)) + Frame(Message(10));     // fits exactly; plain
    ASSERT_TRUE(peer.SendAll(hostile));
    ASSERT_TRUE(PumpCalls(4));
    Settle(50);
    EXPECT_EQ("scene 5|recv 78 " + id + " 0|scene 0|recv 10 " + id + " 0", Calls());
}

TEST_F(AnalyzerScript, WithoutASceneTypeMessageTypeZeroIsOrdinary) {
    StartNetwork();
    Listener listener;
    Peer peer;
    std::string id = ConnectScript(listener, &peer);
    // The payload has the shape of a wrapper: type 0, key 1, inner length 4, inner type 5. With no
    // scene type configured it must arrive whole, as 12 body bytes.
    ASSERT_TRUE(peer.SendAll(Frame(Message(0, LE32(1) + LE32(4) + LE32(5)))));
    ASSERT_TRUE(PumpCalls(1));
    EXPECT_EQ("recv 0 " + id + " 12", Calls());
}

TEST_F(AnalyzerScript, EachDisconnectIsAnnouncedOnceAndOnlyFailuresAreReported) {
    StartNetwork();
    Listener listener;
    Peer closing, local;
    std::string closingId = ConnectScript(listener, &closing);
    std::string localId = ConnectScript(listener, &local);
    closing.Close();
    ASSERT_TRUE(PumpCalls(1));
    EXPECT_EQ("disconnect " + closingId, Calls());
    // The peer's orderly close is logged as one error line; the local disconnect below must add
    // none.
    EXPECT_EQ(std::vector<std::string>{"Recv ret  [0] Errno[0]"}, Errors());

    Run("nm:Disconnect(" + localId + ")");
    ASSERT_TRUE(PumpCalls(2));
    // Disconnecting the same id again must not announce it a second time.
    Run("nm:Disconnect(" + localId + ")");
    Settle(150);
    EXPECT_EQ("disconnect " + closingId + "|disconnect " + localId, Calls());
    EXPECT_EQ(1u, Errors().size());
    EXPECT_EQ("false", Eval("nm:Send(" + localId + ", 'x', 1)"));
}

TEST_F(AnalyzerScript, ConnectFailuresAreReportedNotHung) {
    StartNetwork();
    std::string port = std::to_string(RefusedPort());
    auto start = std::chrono::steady_clock::now();
    // 4294967295 is 0xFFFFFFFF, the id that stands for no connection.
    EXPECT_EQ("4294967295", Eval("nm:Connect('127.0.0.1', " + port + ", 3000)"));
    EXPECT_EQ("4294967295", Eval("nm:Connect(2130706433, " + port + ", 3000)"));
    // Far below the 3000 ms allowed, so a refused connect must return at once and not wait for its
    // timeout.
    EXPECT_LT(MillisSince(start), 1000);
    EXPECT_EQ("4294967295", Eval("nm:Connect('no.such.host.invalid', " + port + ", 3000)"));
    // An unresolvable name fails in the call itself with -1 and brings no callback, so the refused
    // attempt below is the only entry in calls.
    EXPECT_EQ("-1", Eval("nm:ConnectAsyn('no.such.host.invalid', " + port + ", 3000)"));
    Run("seq = nm:ConnectAsyn(2130706433, " + port + ", 3000)");
    ASSERT_TRUE(PumpCalls(1, 1000));
    EXPECT_EQ("async false " + Eval("seq") + " 4294967295", Calls());
}

TEST_F(AnalyzerScript, AsyncConnectGivesTheIdThatMessagesThenCarry) {
    StartNetwork();
    Listener listener;
    Run("seq = nm:ConnectAsyn('127.0.0.1', " + std::to_string(listener.Port()) + ", 1000)");
    Peer peer = listener.Accept();
    ASSERT_TRUE(peer.SendAll(Frame(Message(3))));
    ASSERT_TRUE(PumpCalls(2));
    // Lua's find returns the start and end positions before the captures, hence the two ignored
    // values.
    Run("_, _, asyncId = calls[1]:find('async true %d+ (%d+)')");
    std::string id = Eval("asyncId");
    EXPECT_EQ("async true " + Eval("seq") + " " + id + "|recv 3 " + id + " 0", Calls());
}

TEST_F(AnalyzerScript, ScriptMessagesArriveAtThePeerByteExact) {
    StartNetwork();
    Listener listener;
    Peer peer;
    std::string id = ConnectScript(listener, &peer);
    // The message is written once and sent twice: Send leaves it intact.
    Run("Protocal.WriteBegin(7) Protocal.WriteInt(-2) Protocal.Send(" + id + ") Protocal.Send(" + id + ")");
    // Length 8, type 7, then -2, each little-endian. The explicit 12 is needed because the literal
    // contains zero bytes.
    const std::string message("\x08\0\0\0\x07\0\0\0\xFE\xFF\xFF\xFF", 12);
    EXPECT_EQ(message + message, peer.RecvExact(24, 2000));
    EXPECT_EQ("true", Eval("nm:Send(" + id + ", 'hello', 3)"));
    // A length beyond the string is cut to it, so 'hi' with 10 sends 2 bytes. The two frames are 4
    // + 3 and 4 + 2 bytes, 13 together.
    EXPECT_EQ("true", Eval("nm:Send(" + id + ", 'hi', 10)"));
    EXPECT_EQ(Frame("hel") + Frame("hi"), peer.RecvExact(13, 2000));
}

TEST_F(AnalyzerScript, ListeningScriptsHearTheirPeersById) {
    StartNetwork();
    std::string port = std::to_string(RefusedPort());
    Run("listener = nm:Listen(" + port + ", 8, '127.0.0.1')");
    ASSERT_NE("4294967295", Eval("listener"));
    Peer peer = Peer::ConnectTo(static_cast<uint16_t>(std::stoi(port)));
    ASSERT_TRUE(peer.SendAll(Frame(Message(11, "x"))));
    ASSERT_TRUE(PumpCalls(1));
    Run("_, _, peerId = calls[1]:find('recv 11 (%d+)')");
    EXPECT_NE(Eval("listener"), Eval("peerId"));
    EXPECT_EQ("127.0.0.1", Eval("nm:GetPeerName(tonumber(peerId))"));
    EXPECT_EQ("nil", Eval("nm:GetPeerName(listener)"));
    EXPECT_EQ("nil", Eval("nm:GetPeerName(12345)"));
    // The port is already taken by the first listener, so this one fails.
    EXPECT_EQ("4294967295", Eval("nm:Listen(" + port + ", 8, '127.0.0.1')"));
    EXPECT_NE("4294967295", Eval("nm:Listen(0, 8)"));
    EXPECT_NE("4294967295", Eval("nm:Listen(0, 8, nil)"));
}

TEST_F(AnalyzerScript, StartTwiceDeliversOnceAndARestartStillDelivers) {
    StartNetwork();
    Run("nm:Start()");
    Listener listener;
    Peer peer;
    std::string id = ConnectScript(listener, &peer);
    ASSERT_TRUE(peer.SendAll(Frame(Message(1))));
    ASSERT_TRUE(PumpCalls(1));
    Settle(100);
    EXPECT_EQ(1, CallCount());

    // calls is cleared last, which discards whatever stopping the old connection may have
    // recorded.
    Run("nm:Stop() nm:Start() calls = {}");
    Peer again;
    std::string againId = ConnectScript(listener, &again);
    ASSERT_TRUE(again.SendAll(Frame(Message(2))));
    // Closing right after the send checks that the pending message is still delivered, and before
    // the disconnect.
    again.Close();
    ASSERT_TRUE(PumpCalls(2));
    Settle(100);
    EXPECT_EQ("recv 2 " + againId + " 0|disconnect " + againId, Calls());
}

TEST_F(AnalyzerScript, AfterDeleteMeTheOldHandleDoesNothing) {
    StartNetwork();
    // old keeps the Lua handle after its manager is gone; the calls on it below must return
    // failure values or do nothing.
    Run("old = nm nm:DeleteMe()");
    EXPECT_EQ(nullptr, CCNetManager::Existing());
    EXPECT_EQ(nullptr, NetworkManager::Current());
    EXPECT_EQ("4294967295", Eval("old:Connect('127.0.0.1', 1, 100)"));
    EXPECT_EQ("false", Eval("old:Send(0, 'x')"));
    Run("old:Update() old:Start() old:Stop() old:DeleteMe()");
    testing::internal::CaptureStdout();
    Run("Protocal.WriteBegin(1) Protocal.Send(0)");
    EXPECT_EQ("not init yet\n", testing::internal::GetCapturedStdout());
    // A fresh manager works again.
    StartNetwork();
    Listener listener;
    Peer peer;
    ConnectScript(listener, &peer);
    ASSERT_TRUE(peer.SendAll(Frame(Message(4))));
    ASSERT_TRUE(PumpCalls(1));
}

TEST_F(AnalyzerScript, DeleteMeInsideAHandlerWaitsForTheUpdateToFinish) {
    StartNetwork();
    Listener listener;
    Peer peer;
    ConnectScript(listener, &peer);
    // The handler deletes the manager whose Update is calling it, so the deletion has to wait
    // until that Update returns.
    Run("function OnNetRecv() calls[#calls + 1] = 'recv' nm:DeleteMe() end");
    ASSERT_TRUE(peer.SendAll(Frame(Message(1)) + Frame(Message(2))));
    // sharedNetManager makes a new manager once the old one is gone. The comparison therefore
    // stops updates through the dead handle, and the condition below waits for that replacement to
    // appear.
    ASSERT_TRUE(PumpUntil([this] { Run("if CCNetManager:sharedNetManager() == nm then nm:Update() end"); },
                          [&] { return CCNetManager::Existing() != nullptr && CallCount() >= 1 &&
                                       Eval("CCNetManager:sharedNetManager() ~= nm") == "true"; },
                          3000));
}

}  // namespace
