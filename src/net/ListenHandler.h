#pragma once
// A listening socket: accepts connections and registers them.
#include <cstdint>

#include "net/NetworkHandler.h"

class ListenHandler : public BasicNetworkHandler {
public:
    explicit ListenHandler(int32_t maxMessageLength);
    ~ListenHandler() override;

    // Binds ip (all interfaces when null or unparsable) and port (0: any free
    // port), listens with backlog, non-blocking. False (socket closed) on failure.
    bool Listen(uint16_t port, int backlog, const char* ip);
    // The bound port; 0 until listening.
    uint16_t Port() const { return port_; }

    void OnCanRead() override;
    bool OnClose() override;

private:
    uint16_t port_ = 0;
    int32_t maxMessageLength_;
};
