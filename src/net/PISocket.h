#pragma once
// Thin static wrappers over the BSD socket calls, plus a connect with a
// time-out and host-name resolution. Descriptors are plain ints, -1 = none.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

class PISocket {
public:
    // Ignores SIGPIPE for the process, so a send to a closed peer fails instead of killing it.
    static void Startup();
    // An IPv4 TCP socket, or -1.
    static int Socket();
    // Closes fd; negative descriptors are ignored.
    static void Close(int fd);
    // Connects a new non-blocking socket to address within timeoutMs; the socket or -1.
    static int Connect(const sockaddr_in& address, unsigned timeoutMs);
    // As above for a dotted IPv4 text; -1 when it does not parse.
    static int Connect(const char* ip, uint16_t port, unsigned timeoutMs);
    // Resolves host (a name or a dotted address) to at most max IPv4 addresses in
    // the resolver's order, each with the port of the decimal service text.
    // Returns how many were stored (0 when the host cannot be resolved).
    static int GetIPList(const char* host, const char* service, sockaddr_in* out, int max);
    // The first IPv4 address of host as dotted text; empty when it cannot be resolved.
    static std::string HostnameToIPStr(const char* host);
    static int Shutdown(int fd, int how);
    static int Bind(int fd, const sockaddr_in& address);
    static int Listen(int fd, int backlog);
    // The accepted socket or -1; the peer's address goes to peer when given.
    static int Accept(int fd, sockaddr_in* peer);
    static long Send(int fd, const void* data, size_t len);
    static long Recv(int fd, void* data, size_t len);
    static int Ioctl(int fd, unsigned long request, int* argument);
    // Switches fd to non-blocking mode (FIONBIO); 0 on success.
    static int SetNonBlocking(int fd);
    static int SetSockopt(int fd, int level, int name, const void* value, socklen_t len);
    static int GetSockopt(int fd, int level, int name, void* value, socklen_t* len);
    // The peer's address; 0 on success.
    static int PeerName(int fd, sockaddr_in* out);
    // errno of the calling thread.
    static int Errno();
    // Dotted text of a host-order IPv4 address.
    static std::string IPToString(uint32_t hostOrderIp);
};

// Sleeps ms milliseconds.
void PISleep(unsigned ms);
// Wall-clock milliseconds since the epoch.
uint64_t PITime();
