#pragma once
// One socket registered with the socket thread.
#include <cstdint>

class BasicNetwork;

class BasicNetworkHandler {
public:
    virtual ~BasicNetworkHandler() = default;
    // Socket thread: the socket has data (or a pending error).
    virtual void OnCanRead() {}
    // Socket thread: the socket can take more bytes.
    virtual void OnCanWrite() {}
    // Socket thread, during removal: closes the socket. True when a disconnect
    // job was queued for the main thread.
    virtual bool OnClose() { return false; }

    BasicNetwork* network = nullptr;  // null until registered
    int fd = -1;                      // -1 once closed
    uint32_t id = 0xFFFFFFFFu;        // the slot index
    uint32_t generation = 0;          // the slot's generation at registration
    bool isListener = false;
};
