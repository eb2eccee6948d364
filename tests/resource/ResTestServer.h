#pragma once
// An HTTP/1.1 file server on 127.0.0.1 with a free port for the resource tests.
// It serves the bodies put under a path (the request target without its query),
// answers 404 for anything else, keeps connections alive, and records every
// request target (query included) in arrival order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../http/LoopbackHttp.h"

class ResTestServer {
public:
    ResTestServer() {
        listen_ = OpenLoopbackListener(64, &port_);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~ResTestServer() { Stop(); }
    ResTestServer(const ResTestServer&) = delete;
    ResTestServer& operator=(const ResTestServer&) = delete;

    // Closes the port and every connection; later requests fail to connect.
    void Stop() {
        if (stop_.exchange(true)) return;
        acceptor_.join();
        close(listen_);
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& worker : workers) worker.join();
    }

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Serves body at path (e.g. "/media/a.png"), replacing what was there.
    void Put(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path] = body;
    }
    void Remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.erase(path);
    }
    // Every reply waits this long first (a slow server).
    void SetDelayMs(int ms) { delayMs_ = ms; }

    // The request targets so far, query included.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // How many requests asked for path (query ignored).
    size_t CountFor(const std::string& path) {
        size_t count = 0;
        for (const std::string& target : Requests())
            if (target.substr(0, target.find('?')) == path) ++count;
        return count;
    }
    // Waits (up to timeoutMs) until count requests have arrived.
    bool WaitForRequests(size_t count, int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            if (Requests().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Requests().size() >= count;
    }

    // A loopback port with nothing listening on it (a server that is down).
    static int ClosedPort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

private:
    void Accept() {
        while (!stop_) {
            pollfd waiting{listen_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int client = accept(listen_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, client] {
                Serve(client);
                close(client);
            });
        }
    }

    // Answers requests on one connection until the peer closes it or the server stops.
    void Serve(int client) {
        std::string data;
        char buffer[8192];
        while (!stop_) {
            const size_t headEnd = data.find("\r\n\r\n");
            if (headEnd == std::string::npos) {
                pollfd readable{client, POLLIN, 0};
                const int ready = poll(&readable, 1, 20);
                if (ready < 0) return;
                if (ready == 0) continue;
                const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0) return;
                data.append(buffer, size_t(got));
                continue;
            }
            const std::string head = data.substr(0, headEnd);
            const size_t bodyLength = HttpContentLength(head);
            if (data.size() < headEnd + 4 + bodyLength) {
                pollfd readable{client, POLLIN, 0};
                if (poll(&readable, 1, 20) <= 0) continue;
                const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0) return;
                data.append(buffer, size_t(got));
                continue;
            }
            data.erase(0, headEnd + 4 + bodyLength);
            if (!Answer(client, head)) return;
        }
    }

    bool Answer(int client, const std::string& head) {
        const std::string line = head.substr(0, head.find("\r\n"));
        const size_t first = line.find(' ');
        const size_t second = line.find(' ', first + 1);
        const std::string target = line.substr(first + 1, second - first - 1);
        std::string body;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(target);
            auto it = files_.find(target.substr(0, target.find('?')));
            if (it != files_.end()) {
                body = it->second;
                found = true;
            }
        }
        if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
        std::string reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
        reply += body;
        size_t sent = 0;
        while (sent < reply.size()) {
            const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }


    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> delayMs_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> requests_;
};
