/*
 * Carries out each kind of network event by calling the matching callback method with the values
 * stored in the job.
 */
#include "net/Job.h"

#include <cstdio>

NET_DEFINE_POOL(JobAccept, 64)
NET_DEFINE_POOL(JobRecv, 1024)
NET_DEFINE_POOL(JobDisconect, 64)

void JobAccept::Invoke(INetworkCallback* callback) {
    callback->OnAccept(listenPort_, connId_, peerIp_, peerPort_);
}

// The payload lives only as long as the job, so a callback that needs it later must copy it.
JobRecv::~JobRecv() { MsgMemFree(payload_); }

void JobRecv::Invoke(INetworkCallback* callback) {
    callback->OnRecv(connId_, payload_, static_cast<unsigned int>(length_));
}

JobDisconect::JobDisconect(uint32_t connId, const char* error) : connId_(connId) {
    snprintf(error_, sizeof error_, "%s", error != nullptr ? error : "");
}

void JobDisconect::Invoke(INetworkCallback* callback) { callback->OnDisconnect(connId_); }
