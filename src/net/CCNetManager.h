#pragma once
// The scripts' door to the game-server connection: start, drive once per frame,
// connect, listen, send raw payloads, stop. A process-wide reference-counted
// object; main thread only.
#include <cstdint>
#include <string>

#include "eng/Ref.h"
#include "net/NetworkCallback.h"

class NetworkManager;
class ProtocalAnalyzer;

class CCNetManager : public eng::Ref {
public:
    // Created on first use: takes the network, creates the analyzer and initialises
    // it (which registers "Protocal" and reads the scene message type).
    static CCNetManager* sharedNetManager();
    // The singleton, or null before the first sharedNetManager and after DeleteMe.
    static CCNetManager* Existing();

    const char* ScriptTypeName() const override { return "CCNetManager"; }

    // Registers the analyzer (once) and starts the socket thread.
    void Start();
    // Delivers every pending network event; scripts call it once per frame.
    void Update();
    void Stop();
    // Destroys the singleton with the analyzer and the network (deferred to the
    // end of Update when called from inside it).
    void DeleteMe();

    // The listener's id, or kInvalidConnId. ip null: all interfaces.
    uint32_t Listen(uint16_t port, int backlog, const char* ip);
    // The connection id, or kInvalidConnId; blocks up to timeoutMs.
    uint32_t Connect(uint32_t ip, uint16_t port, unsigned timeoutMs);
    // As above; host (a name or a dotted address) is resolved first.
    uint32_t Connect(const char* host, uint16_t port, unsigned timeoutMs);
    // The request's sequence number, or -1 (queue full, host unresolvable).
    int32_t ConnectAsyn(uint32_t ip, uint16_t port, unsigned timeoutMs);
    int32_t ConnectAsyn(const char* host, uint16_t port, unsigned timeoutMs);
    // Sends len bytes as one frame payload.
    bool Send(uint32_t connId, const char* data, int32_t len);
    void Disconnect(uint32_t connId);
    // Empty when there is no peer.
    std::string GetPeerName(uint32_t connId);

    ProtocalAnalyzer* Analyzer() const { return analyzer_; }

private:
    CCNetManager();
    ~CCNetManager() override;
    void Destroy();

    NetworkManager* network_;
    ProtocalAnalyzer* analyzer_;
    int updateDepth_ = 0;
    bool deletePending_ = false;
};
