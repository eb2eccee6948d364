/*
 * Gives tests a real HTTP peer inside their own process. A background thread accepts one client at
 * a time, reads its request, records it and replies, while the test thread looks at copies of the
 * records or waits for their number to grow. The mutex guards the list the two threads share, and
 * the atomic flag tells the background thread to finish.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 with a free port: it answers every request
// with an empty 200 and remembers each one as "METHOD target body".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../http/LoopbackHttp.h"

class LocalHttpServer {
public:
    LocalHttpServer() {
        listen_ = OpenLoopbackListener(16, &port_);
        // Started in the body, not in the initializer list: mutex_ and requests_ are declared
        // after thread_ and must exist before Serve uses them.
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        // Joined before the close, so that Serve cannot poll a closed descriptor.
        thread_.join();
        close(listen_);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Waits (a few seconds at most) until count requests have arrived.
    bool WaitFor(size_t count) {
        // 500 rounds of 10 ms make about five seconds.
        for (int i = 0; i < 500; ++i) {
            if (Requests().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd waiting{listen_, POLLIN, 0};
            // The 20 ms limit lets the loop look at stop_ regularly even when no client comes.
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int client = accept(listen_, nullptr, nullptr);
            if (client < 0) continue;
            Answer(client);
            close(client);
        }
    }

    void Answer(int client) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t bodyLength = 0;
        while (true) {
            // headEnd is where the blank line's four bytes begin. With headEnd 60 and a body of 5,
            // reading goes on until 69 bytes are there.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) break;
            pollfd readable{client, POLLIN, 0};
            // A client that stays silent for two seconds, or closes early, gets no reply and
            // leaves no record.
            if (poll(&readable, 1, 2000) <= 0) return;
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) return;
            data.append(buffer, static_cast<size_t>(got));
            if (headEnd == std::string::npos) {
                headEnd = data.find("\r\n\r\n");
                if (headEnd != std::string::npos) bodyLength = HttpContentLength(data.substr(0, headEnd));
            }
        }
        const std::string requestLine = data.substr(0, data.find("\r\n"));
        const size_t firstBlank = requestLine.find(' ');
        const size_t secondBlank = requestLine.find(' ', firstBlank + 1);
        // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so the record is "GET /a".
        std::string record = requestLine.substr(0, secondBlank);
        const std::string body = data.substr(headEnd + 4, bodyLength);
        if (!body.empty()) record += " " + body;
        {
            // Recorded before the reply, so a client that has its answer will find its request in
            // the list.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(record);
        }
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // The size less one leaves out the terminating zero. MSG_NOSIGNAL keeps a client that has
        // already gone from raising SIGPIPE, which would end the test process.
        send(client, reply, sizeof(reply) - 1, MSG_NOSIGNAL);
    }


    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};
