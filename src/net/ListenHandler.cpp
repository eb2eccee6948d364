/*
 * Opens a listening socket and turns each accepted client into a registered TcpHandler plus an
 * accept job for the main thread. Closing the listener queues a disconnect job under its own id.
 */
#include "net/ListenHandler.h"

#include <arpa/inet.h>

#include "net/BasicNetwork.h"
#include "net/Job.h"
#include "net/NetworkCallback.h"
#include "net/PISocket.h"
#include "net/TcpHandler.h"

ListenHandler::ListenHandler(int32_t maxMessageLength) : maxMessageLength_(maxMessageLength) {
    isListener = true;
}

ListenHandler::~ListenHandler() {
    PISocket::Close(fd);
    fd = -1;
}

bool ListenHandler::Listen(uint16_t port, int backlog, const char* ip) {
    fd = PISocket::Socket();
    if (fd < 0) return false;
    int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (ip == nullptr || inet_pton(AF_INET, ip, &address.sin_addr) != 1) address.sin_addr.s_addr = htonl(INADDR_ANY);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (PISocket::SetSockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        PISocket::Bind(fd, address) != 0 || PISocket::Listen(fd, backlog) != 0 ||
        PISocket::SetNonBlocking(fd) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
        PISocket::Close(fd);
        fd = -1;
        return false;
    }
    port_ = ntohs(bound.sin_port);
    return true;
}

void ListenHandler::OnCanRead() {
    if (fd < 0 || network == nullptr) return;
    // The epoll set is edge-triggered, so clients are accepted until none is left; stopping
    // earlier could leave one waiting with no new event.
    while (true) {
        sockaddr_in peer{};
        int client = PISocket::Accept(fd, &peer);
        if (client < 0) return;
        auto* connection = new TcpHandler(client, maxMessageLength_);
        uint32_t connId = network->Add(connection);
        if (connId == kInvalidConnId) {
            // Add did not take the handler, so it is still owned here.
            delete connection;
            continue;
        }
        Job* job = new JobAccept(connId, client, port_, ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port));
        if (job != nullptr) network->PushJob(job);
    }
}

// True only when a disconnect job was queued. A second call finds fd at -1 and returns false, so
// the close is not announced twice.
bool ListenHandler::OnClose() {
    bool queued = false;
    if (fd >= 0) {
        PISocket::Shutdown(fd, SHUT_RDWR);
        PISocket::Close(fd);
        fd = -1;
        if (network != nullptr) {
            Job* job = new JobDisconect(id, "");
            if (job != nullptr) {
                network->PushJob(job);
                queued = true;
            }
        }
    }
    port_ = 0;
    return queued;
}
