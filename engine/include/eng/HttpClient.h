#pragma once
// The engine's asynchronous HTTP client: one libcurl worker thread; responses
// are handed to the GL thread one per frame by a system-priority update.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "eng/Ref.h"

namespace eng {

struct HttpResponse {
    bool succeeded = false;
    long code = 0;
    std::string body;
    std::string error;
};

class HttpRequest : public Ref {
public:
    enum class Method { Get, Post };
    static HttpRequest* create();  // autoreleased
    std::string url;
    Method method = Method::Get;
    std::map<std::string, std::string> fields;  // query for GET, form body for POST
    // Form name -> file path, sent as a multipart POST together with fields.
    std::map<std::string, std::string> files;
    std::string tag;
    // Runs on the GL thread; may be empty (fire-and-forget).
    std::function<void(HttpRequest&, const HttpResponse&)> callback;
};

class Scheduler;

class HttpClient : public Ref {
public:
    static HttpClient* getInstance();
    static void destroyInstance();  // joins the worker
    // Retains the request until it is answered. A request to an empty address is not sent.
    void send(HttpRequest* request);
    // Delivers at most one finished response (GL thread); scheduled every frame.
    void update(float dt) override;
    // Requests sent and not yet handed to their callback (queued, in transfer or finished).
    size_t pendingCount();
    // Finished transfers waiting for update() to deliver them.
    size_t finishedCount();

    // "GET url?a=1&b=2" or "POST url a=1&b=2", as recorded.
    static std::string Describe(const HttpRequest& request);

private:
    HttpClient();
    ~HttpClient() override;
    void workerLoop();
    // One blocking libcurl transfer (worker thread).
    HttpResponse transfer(const HttpRequest& request);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<HttpRequest*> queue_;
    std::deque<std::pair<HttpRequest*, HttpResponse>> done_;
    std::thread worker_;
    bool stopping_ = false;
    size_t inFlight_ = 0;             // taken by the worker, not yet finished
    Scheduler* scheduledOn_ = nullptr;  // the scheduler running update()
    bool stopRequested();
};

}  // namespace eng
