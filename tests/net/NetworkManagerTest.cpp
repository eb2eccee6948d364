// The process-wide network: callback registration and fan-out across Stop and Start.
#include <gtest/gtest.h>

#include <memory>

#include "NetTestSupport.h"
#include "net/NetworkManager.h"

namespace {

using namespace nettest;

struct Counting : IEngineNetCallback {
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int connId, const char* data, int len) override {
        ++recvs;
        if (onRecv) onRecv();
    }
    void OnDisconnect(unsigned int) override { ++disconnects; }
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}
    int recvs = 0;
    int disconnects = 0;
    std::function<void()> onRecv;
};

class Manager : public ::testing::Test {
protected:
    void TearDown() override { NetworkManager::DestroySingleton(); }
    NetworkManager* manager_ = NetworkManager::GetSingleton();

    // Sends one frame from a fresh peer and waits until first counted it.
    void OneMessage(Listener& listener, Counting& first, int expected) {
        uint32_t id = kInvalidConnId;
        ASSERT_TRUE(manager_->Connect("127.0.0.1", listener.Port(), &id, 1000));
        Peer peer = listener.Accept();
        ASSERT_TRUE(peer.SendAll(Frame("m")));
        ASSERT_TRUE(PumpUntil([&] { manager_->Update(); }, [&] { return first.recvs >= expected; }, 3000));
        PumpUntil([&] { manager_->Update(); }, [] { return false; }, 50);
    }
};

TEST_F(Manager, ACallbackRegisteredTwiceHearsEachEventOnce) {
    Counting a, b;
    manager_->RegisterCallback(&a);
    manager_->RegisterCallback(&a);
    manager_->RegisterCallback(nullptr);
    manager_->RegisterCallback(&b);
    ASSERT_TRUE(manager_->Start());
    ASSERT_TRUE(manager_->Start());
    Listener listener;
    OneMessage(listener, a, 1);
    EXPECT_EQ(1, a.recvs);
    EXPECT_EQ(1, b.recvs);
}

TEST_F(Manager, AtMostThirtyTwoCallbacksAreKept) {
    std::vector<std::unique_ptr<Counting>> callbacks;
    for (int i = 0; i < 33; ++i) {
        callbacks.push_back(std::make_unique<Counting>());
        manager_->RegisterCallback(callbacks.back().get());
    }
    ASSERT_TRUE(manager_->Start());
    Listener listener;
    OneMessage(listener, *callbacks[0], 1);
    EXPECT_EQ(1, callbacks[31]->recvs);
    EXPECT_EQ(0, callbacks[32]->recvs);
}

TEST_F(Manager, EventsReachTheCallbacksAgainAfterStopAndStart) {
    Counting a;
    manager_->RegisterCallback(&a);
    ASSERT_TRUE(manager_->Start());
    Listener listener;
    OneMessage(listener, a, 1);
    manager_->Stop();
    ASSERT_TRUE(manager_->Start());
    OneMessage(listener, a, 2);
    EXPECT_EQ(2, a.recvs);
}

TEST_F(Manager, ACallbackUnregisteredDuringAnEventIsNotCalled) {
    Counting first, second;
    first.onRecv = [&] { manager_->UnregisterCallback(&second); };
    manager_->RegisterCallback(&first);
    manager_->RegisterCallback(&second);
    ASSERT_TRUE(manager_->Start());
    Listener listener;
    OneMessage(listener, first, 1);
    EXPECT_EQ(0, second.recvs);
}

}  // namespace
