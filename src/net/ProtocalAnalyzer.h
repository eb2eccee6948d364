#pragma once
// Gives frames their meaning for the game: each payload is a 32-bit message
// type and a body. Messages go to the script global "OnNetRecv"(type, connId)
// after the body was placed in the receive state; scene-wrapped messages switch
// the scripts' scene context around their inner message.
#include <cstdint>

#include "net/NetworkCallback.h"

struct lua_State;

// The inner message of a scene-wrapped payload.
struct SceneMessage {
    uint32_t sceneKey;
    uint32_t innerType;
    const char* innerBody;
    int32_t innerBodyLength;
};

class ProtocalAnalyzer : public IEngineNetCallback {
public:
    // Largest payload handed to scripts: a 4-byte type and a 131,068-byte body.
    static constexpr int kMaxPayload = 131072;

    // Takes the script state, registers "Protocal" and reads the scene message
    // type from ConfigTable.ScriptModule.scene_protocal.
    void Init();

    void OnAccept(unsigned short listenPort, unsigned int connId, unsigned int peerIp,
                  unsigned short peerPort) override {}
    void OnRecv(unsigned int connId, const char* data, int len) override;
    // Reports the transport error that closed the connection, then "OnNetDisconnect"(connId).
    void OnDisconnect(unsigned int connId) override;
    // "OnNetAsyncConnected"(ok, seq, connId).
    void OnConnect(bool ok, int seq, unsigned int connId, unsigned int ip, unsigned short port) override;

    // Reads the scene key and the inner message of a scene-typed payload. False
    // unless the payload holds 16 bytes or more and the inner length L (type and
    // body) satisfies 4 <= L <= len - 12.
    static bool UnwrapScene(const char* data, int len, SceneMessage* out);

    // Without a configured scene type nothing is scene-wrapped (type 0 is an ordinary message).
    bool HasSceneMessageType() const { return hasSceneType_; }
    uint32_t SceneMessageType() const { return sceneType_; }

private:
    lua_State* state_ = nullptr;
    uint32_t sceneType_ = 0;
    bool hasSceneType_ = false;
};
