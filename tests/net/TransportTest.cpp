// The transport against real loopback peers: framing on the wire, connection
// events, failures, backlog and restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "NetTestSupport.h"
#include "net/NetMemory.h"
#include "net/Network.h"
#include "net/NetworkCallback.h"
#include "net/TcpHandler.h"

namespace {

using namespace nettest;

constexpr uint32_t kMaxFrame = 1048576;

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        network_.RegisterCallback(&recorder_);
        ASSERT_TRUE(network_.Start());
    }

    bool Pump(const std::function<bool()>& done, int timeoutMs = 3000) {
        return PumpUntil([this] { network_.Update(); }, done, timeoutMs);
    }
    bool PumpCount(NetEvent::Kind kind, int count, int timeoutMs = 3000) {
        return Pump([&] { return recorder_.Count(kind) >= count; }, timeoutMs);
    }
    // Updates for a while and returns how many events arrived meanwhile.
    size_t Settle(int ms) {
        size_t before = recorder_.events.size();
        Pump([] { return false; }, ms);
        return recorder_.events.size() - before;
    }

    // A client connection to a fresh listener and the accepted peer.
    uint32_t ConnectPair(Listener& listener, Peer* peer) {
        uint32_t id = kInvalidConnId;
        EXPECT_TRUE(network_.Connect(Loopback(), listener.Port(), &id, 1000));
        *peer = listener.Accept();
        EXPECT_TRUE(peer->Valid());
        return id;
    }

    Network network_{NetworkConfig{512, kMaxFrame}};
    Recorder recorder_{&network_};
};

TEST_F(Transport, FramesTravelBothWaysWithTheConnectionId) {
    Listener listener;
    Peer peer;
    uint32_t id = ConnectPair(listener, &peer);
    ASSERT_TRUE(peer.SendAll(Frame("first") + Frame("") + Frame(std::string(70000, 'x'))));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 3));
    auto received = recorder_.Of(NetEvent::Recv);
    EXPECT_EQ("first", received[0].data);
    EXPECT_EQ("", received[1].data);
    EXPECT_EQ(std::string(70000, 'x'), received[2].data);
    for (const NetEvent& event : received) EXPECT_EQ(id, event.connId);

    ASSERT_TRUE(network_.Send(id, "abc", 3));
    ASSERT_TRUE(network_.Send(id, nullptr, 0));
    EXPECT_EQ(Frame("abc") + Frame(""), peer.RecvExact(11, 2000));
    EXPECT_EQ("127.0.0.1", network_.GetPeerName(id));
}

TEST_F(Transport, EachFrameTakesOnePayloadBlockAndOneJobFromThePoolsAndGivesThemBack) {
    Listener listener;
    Peer peer;
    ConnectPair(listener, &peer);
    NetMemoryStats before = GetNetMemoryStats();
    std::string frames;
    for (int i = 0; i < 100; ++i) frames += Frame(std::string(64, 'f'));
    ASSERT_TRUE(peer.SendAll(frames));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 100));
    NetMemoryStats after = GetNetMemoryStats();
    EXPECT_EQ(before.msgAllocations + 100, after.msgAllocations);
    EXPECT_EQ(before.poolAllocations + 100, after.poolAllocations);
    EXPECT_EQ(before.msgBlocksLive, after.msgBlocksLive);
    EXPECT_EQ(before.poolBlocksLive, after.poolBlocksLive);
}

TEST_F(Transport, EachWayOfClosingGivesOneDisconnectWithItsOwnText) {
    struct Case {
        const char* name;
        std::function<void(Peer&)> close;
        std::string error;
    } cases[] = {
        {"peer close", [](Peer& p) { p.Close(); }, "Recv ret  [0] Errno[0]"},
        {"peer reset", [](Peer& p) { p.Reset(); }, "Recv ret  [-1] Errno[104]"},
        {"oversized length", [](Peer& p) { p.SendAll(LE32(kMaxFrame + 1) + "xxxx"); }, "flash"},
        {"negative length", [](Peer& p) { p.SendAll(LE32(0xFFFFFFF0u)); }, "flash"},
    };
    for (const Case& c : cases) {
        recorder_.events.clear();
        Listener listener;
        Peer peer;
        uint32_t id = ConnectPair(listener, &peer);
        c.close(peer);
        ASSERT_TRUE(PumpCount(NetEvent::Disconnect, 1)) << c.name;
        EXPECT_EQ(0u, Settle(150)) << c.name;
        auto disconnects = recorder_.Of(NetEvent::Disconnect);
        ASSERT_EQ(1u, disconnects.size()) << c.name;
        EXPECT_EQ(id, disconnects[0].connId) << c.name;
        EXPECT_EQ(c.error, disconnects[0].error) << c.name;
        EXPECT_FALSE(network_.Send(id, "x", 1)) << c.name;
        if (peer.Valid()) {
            EXPECT_TRUE(peer.WaitClosed(1000)) << c.name;
        }
    }
}

TEST_F(Transport, LocalDisconnectReportsNoErrorEvenAfterAnotherConnectionFailed) {
    Listener listener;
    Peer failing, local;
    uint32_t failingId = ConnectPair(listener, &failing);
    uint32_t localId = ConnectPair(listener, &local);
    failing.Close();
    // The failure sets the network-wide text; do not deliver it yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    network_.Disconnect(localId);
    ASSERT_TRUE(PumpCount(NetEvent::Disconnect, 2));
    for (const NetEvent& event : recorder_.Of(NetEvent::Disconnect)) {
        const char* expected = event.connId == failingId ? "Recv ret  [0] Errno[0]" : "";
        EXPECT_EQ(expected, event.error) << event.connId;
    }
    EXPECT_TRUE(local.WaitClosed(1000));
    network_.Disconnect(localId);
    EXPECT_EQ(0u, Settle(150));
}

TEST_F(Transport, AnIdIsReusedOnlyAfterItsDisconnectWasDelivered) {
    Listener listener;
    Peer first;
    uint32_t firstId = ConnectPair(listener, &first);
    first.Close();
    // Closed on the socket thread, but not yet delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Peer second;
    uint32_t secondId = ConnectPair(listener, &second);
    EXPECT_NE(firstId, secondId);
    ASSERT_TRUE(PumpCount(NetEvent::Disconnect, 1));
    EXPECT_EQ(firstId, recorder_.Of(NetEvent::Disconnect)[0].connId);
    Peer third;
    EXPECT_EQ(firstId, ConnectPair(listener, &third));
}

TEST_F(Transport, RefusedConnectsFailAtOnceBothWays) {
    uint16_t port = RefusedPort();
    uint32_t id = 7;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(network_.Connect(Loopback(), port, &id, 3000));
    EXPECT_LT(MillisSince(start), 1000);
    EXPECT_FALSE(network_.Connect("not an address", port, &id, 3000));

    int32_t seq = -1;
    ASSERT_TRUE(network_.ConnectAsyn(Loopback(), port, &seq, 3000));
    ASSERT_TRUE(PumpCount(NetEvent::Connect, 1, 1000));
    NetEvent result = recorder_.Of(NetEvent::Connect)[0];
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(seq, result.seq);
    EXPECT_EQ(kInvalidConnId, result.connId);
}

TEST_F(Transport, AListenerThatNeverAcceptsFailsBothFormsWithinTheTimeout) {
    Listener listener(0);
    // Fill the accept queue; further handshakes are not answered.
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener.Port());
        address.sin_addr.s_addr = htonl(Loopback());
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    constexpr unsigned kTimeout = 300;
    uint32_t id = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(network_.Connect(Loopback(), listener.Port(), &id, kTimeout));
    EXPECT_LT(MillisSince(start), kTimeout + 500);

    int32_t seq = -1;
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(network_.ConnectAsyn(Loopback(), listener.Port(), &seq, kTimeout));
    ASSERT_TRUE(PumpCount(NetEvent::Connect, 1, kTimeout + 500));
    EXPECT_FALSE(recorder_.Of(NetEvent::Connect)[0].ok);
    EXPECT_EQ(seq, recorder_.Of(NetEvent::Connect)[0].seq);
    for (int fd : fillers) close(fd);
}

TEST_F(Transport, AsyncConnectIsAnnouncedBeforeTheFirstMessage) {
    Listener listener;
    int32_t seq = -1;
    ASSERT_TRUE(network_.ConnectAsyn(Loopback(), listener.Port(), &seq, 1000));
    Peer peer = listener.Accept();
    ASSERT_TRUE(peer.SendAll(Frame("hello")));
    // Nothing is delivered until the script's next update; then the connect comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 1));
    ASSERT_EQ(NetEvent::Connect, recorder_.events[0].kind);
    EXPECT_TRUE(recorder_.events[0].ok);
    EXPECT_EQ(seq, recorder_.events[0].seq);
    EXPECT_EQ(recorder_.events[0].connId, recorder_.events[1].connId);
}

// The connect thread registers a new connection without reading it and starts
// reading only once its result is queued: what a quick peer sent meanwhile must
// wait, then arrive whole.
TEST_F(Transport, AConnectionAddedWithoutReadingIsReadOnlyOnceStarted) {
    Listener listener;
    Peer client = Peer::ConnectTo(listener.Port());
    ASSERT_TRUE(client.Valid());
    Peer peer = listener.Accept();
    ASSERT_TRUE(peer.SendAll(Frame("early")));
    // The handler owns its descriptor; the socket reads as the connect path leaves it.
    const int fd = dup(client.Fd());
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto* handler = new TcpHandler(fd, kMaxFrame);
    const uint32_t id = network_.Basic().Add(handler, false);
    ASSERT_NE(kInvalidConnId, id);
    EXPECT_EQ(0u, Settle(150));
    ASSERT_TRUE(network_.Basic().StartReading(id));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 1));
    EXPECT_EQ(id, recorder_.Of(NetEvent::Recv)[0].connId);
    EXPECT_EQ("early", recorder_.Of(NetEvent::Recv)[0].data);
    EXPECT_FALSE(network_.Basic().StartReading(kInvalidConnId));
}

TEST_F(Transport, ListeningAcceptsPeersAndKnowsWhereTheyComeFrom) {
    uint16_t port = RefusedPort();
    uint32_t listenerId = kInvalidConnId;
    ASSERT_TRUE(network_.Listen(port, 8, "127.0.0.1", &listenerId));
    Peer peer = Peer::ConnectTo(port);
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(peer.SendAll(Frame("from peer")));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 1));
    NetEvent accept = recorder_.Of(NetEvent::Accept).at(0);
    NetEvent recv = recorder_.Of(NetEvent::Recv).at(0);
    EXPECT_EQ(port, accept.port);
    EXPECT_EQ(Loopback(), accept.peerIp);
    EXPECT_EQ(accept.connId, recv.connId);
    EXPECT_NE(listenerId, recv.connId);
    EXPECT_EQ("127.0.0.1", network_.GetPeerName(recv.connId));
    EXPECT_EQ("", network_.GetPeerName(listenerId));
    EXPECT_FALSE(network_.Send(listenerId, "x", 1));

    network_.Disconnect(listenerId);
    ASSERT_TRUE(PumpCount(NetEvent::Disconnect, 1));
    EXPECT_EQ(listenerId, recorder_.Of(NetEvent::Disconnect)[0].connId);
    EXPECT_FALSE(Peer::ConnectTo(port).Valid());
}

TEST_F(Transport, PolicyRequestGetsExactlyTheAnswerAndTheConnectionStays) {
    uint16_t port = RefusedPort();
    uint32_t listenerId = kInvalidConnId;
    ASSERT_TRUE(network_.Listen(port, 8, nullptr, &listenerId));
    Peer peer = Peer::ConnectTo(port);
    ASSERT_TRUE(peer.SendAll(std::string("<policy-file-request/>\0", 23) + Frame("after")));
    const std::string answer(
        "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\" /></cross-domain-policy>\0", 89);
    EXPECT_EQ(answer, peer.RecvExact(89, 2000));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 1));
    uint32_t id = recorder_.Of(NetEvent::Recv)[0].connId;
    EXPECT_EQ("after", recorder_.Of(NetEvent::Recv)[0].data);
    ASSERT_TRUE(network_.Send(id, "ok", 2));
    EXPECT_EQ(Frame("ok"), peer.RecvExact(6, 2000));
    EXPECT_EQ(0, recorder_.Count(NetEvent::Disconnect));
}

TEST_F(Transport, TheLargestFrameIsAcceptedAndTheConnectionStays) {
    Listener listener;
    Peer peer;
    ConnectPair(listener, &peer);
    std::thread writer([&] { peer.SendAll(Frame(std::string(kMaxFrame, 'L')) + Frame("next")); });
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 2));
    writer.join();
    EXPECT_EQ(kMaxFrame, recorder_.Of(NetEvent::Recv)[0].data.size());
    EXPECT_EQ("next", recorder_.Of(NetEvent::Recv)[1].data);
    EXPECT_EQ(0, recorder_.Count(NetEvent::Disconnect));
}

TEST_F(Transport, SendsToAPeerThatDoesNotReadNeverBlockAndArriveWhole) {
    Listener listener;
    Peer peer;
    uint32_t id = ConnectPair(listener, &peer);
    std::string expected;
    auto start = std::chrono::steady_clock::now();
    int64_t slowest = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string payload(1024, static_cast<char>('a' + i % 26));
        memcpy(payload.data(), &i, sizeof i);
        auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(network_.Send(id, payload.data(), static_cast<int32_t>(payload.size())));
        slowest = std::max(slowest, MillisSince(before));
        expected += Frame(payload);
    }
    std::string big(131076, 'B');
    ASSERT_TRUE(network_.Send(id, big.data(), static_cast<int32_t>(big.size())));
    expected += Frame(big);
    EXPECT_LT(slowest, 50);
    EXPECT_LT(MillisSince(start), 1000);
    // The peer reads nothing for a while; updates go on.
    Settle(300);
    EXPECT_EQ(expected, peer.RecvExact(expected.size(), 5000));
}

TEST_F(Transport, ABacklogBeyondTheQueueLosesNothingAndStopsReading) {
    Listener listener;
    Peer peer;
    uint32_t id = ConnectPair(listener, &peer);
    constexpr int kFrames = 5000;
    std::string burst;
    for (int i = 0; i < kFrames; ++i) burst += Frame(LE32(i) + "0123456789abcdef");
    std::thread writer([&] { peer.SendAll(burst); });
    // The script skips its updates for a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_LE(network_.Basic().PendingJobs(), BasicNetwork::kBacklogJobs + 1024);
    ASSERT_TRUE(PumpCount(NetEvent::Recv, kFrames, 10000));
    writer.join();
    auto received = recorder_.Of(NetEvent::Recv);
    ASSERT_EQ(static_cast<size_t>(kFrames), received.size());
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(static_cast<uint32_t>(i), ReadLE32(received[i].data, 0)) << i;
        ASSERT_EQ(id, received[i].connId);
    }
    EXPECT_EQ(0u, Settle(100));
}

TEST_F(Transport, StopDropsMessagesButKeepsDisconnectsForTheNextStart) {
    Listener listener;
    Peer peer;
    uint32_t id = ConnectPair(listener, &peer);
    ASSERT_TRUE(peer.SendAll(Frame("dropped")));
    peer.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    network_.Stop();
    network_.Update();
    EXPECT_TRUE(recorder_.events.empty());

    ASSERT_TRUE(network_.Start());
    network_.Update();
    ASSERT_EQ(1u, recorder_.events.size());
    EXPECT_EQ(NetEvent::Disconnect, recorder_.events[0].kind);
    EXPECT_EQ(id, recorder_.events[0].connId);

    // Connections opened after the restart work as before.
    Peer again;
    uint32_t againId = ConnectPair(listener, &again);
    ASSERT_TRUE(again.SendAll(Frame("after restart")));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 1));
    again.Close();
    ASSERT_TRUE(PumpCount(NetEvent::Disconnect, 2));
    EXPECT_EQ(againId, recorder_.events.back().connId);
    EXPECT_EQ(3u, recorder_.events.size());
}

TEST_F(Transport, NothingIsDeliveredWhileStoppedAndLiveConnectionsSurviveARestart) {
    Listener listener;
    Peer peer;
    uint32_t id = ConnectPair(listener, &peer);
    network_.Stop();
    network_.Stop();
    ASSERT_TRUE(network_.Start());
    ASSERT_TRUE(network_.Start());
    ASSERT_TRUE(peer.SendAll(Frame("still here")));
    ASSERT_TRUE(PumpCount(NetEvent::Recv, 1));
    EXPECT_EQ(id, recorder_.events[0].connId);
    EXPECT_EQ(0u, Settle(100));
}

}  // namespace

namespace {

// A send that fails is the socket thread's to meet; driven here by hand on a
// network whose thread has not started yet, so no read gets there first.
TEST(TransportSend, AFailedSendClosesTheConnectionWithItsText) {
    Network network(NetworkConfig{512, kMaxFrame});
    Recorder recorder(&network);
    network.RegisterCallback(&recorder);
    Listener listener;
    uint32_t id = kInvalidConnId;
    ASSERT_TRUE(network.Connect(Loopback(), listener.Port(), &id, 1000));
    Peer peer = listener.Accept();
    peer.Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The reset has arrived: the direct send fails, the rest is queued for the socket thread.
    std::string big(1 << 20, 's');
    ASSERT_TRUE(network.Send(id, big.data(), static_cast<int32_t>(big.size())));
    auto* handler = static_cast<TcpHandler*>(network.Basic().HandlerForTest(id));
    ASSERT_NE(nullptr, handler);
    for (int i = 0; i < 3; ++i) handler->OnCanWrite();
    EXPECT_EQ(0u, network.GetErrorString().rfind("Send ret  [-1] Errno[", 0)) << network.GetErrorString();

    ASSERT_TRUE(network.Start());
    ASSERT_TRUE(PumpUntil([&] { network.Update(); }, [&] { return recorder.Count(NetEvent::Disconnect) >= 1; }, 3000));
    PumpUntil([&] { network.Update(); }, [] { return false; }, 100);
    ASSERT_EQ(1u, recorder.events.size());
    EXPECT_EQ(id, recorder.events[0].connId);
    EXPECT_EQ(0u, recorder.events[0].error.rfind("Send ret  [-1] Errno[", 0)) << recorder.events[0].error;
}

}  // namespace
