// The asynchronous HTTP client: transfers on one libcurl worker thread,
// answers handed to their callbacks on the GL thread, one per frame.
#include "eng/HttpClient.h"

#include <curl/curl.h>

#include "eng/FrameDriver.h"
#include "eng/Recorder.h"
#include "eng/Scheduler.h"

namespace eng {
namespace {

// Passes requests through two queues guarded by mutex_. send() retains a request and puts it in
// queue_; workerLoop() takes it out, runs transfer() without the lock and puts request and
// response in done_; update() takes one pair, runs the callback and releases the request.
// getInstance() creates the client and schedules update(), and destroyInstance() undoes both.
// Requests still unanswered at that point are released without a callback.
HttpClient* g_client = nullptr;
// Kept outside the client, since a client can be destroyed and created again while curl's global
// setup should run once.
std::once_flag g_curlInit;

// Works byte by byte: a space becomes %20, and a UTF-8 letter with the bytes C3 A9 becomes %C3%A9.
// The loop variable is unsigned so that bytes from 0x80 up give a valid kHex index.
std::string UrlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// std::map iterates in key order, so the same fields give the same text however they were added: b
// = "2" and a = "x y" give a=x%20y&b=2.
std::string EncodeFields(const std::map<std::string, std::string>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += UrlEncode(name) + "=" + UrlEncode(value);
    }
    return out;
}

std::string GetUrl(const HttpRequest& request) {
    if (request.fields.empty()) return request.url;
    const char joiner = request.url.find('?') == std::string::npos ? '?' : '&';
    return request.url + joiner + EncodeFields(request.fields);
}

size_t AppendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    // libcurl takes any other count as a write error and aborts the transfer.
    return size * count;
}


}  // namespace

HttpRequest* HttpRequest::create() {
    HttpRequest* request = new HttpRequest();
    request->autorelease();
    return request;
}

HttpClient* HttpClient::getInstance() {
    if (!g_client) {
        std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_ALL); });
        g_client = new HttpClient();
        g_client->scheduledOn_ = FrameDriver::shared()->getScheduler();
        g_client->scheduledOn_->scheduleUpdateForTarget(g_client, kSystemPriority, false);
    }
    return g_client;
}

void HttpClient::destroyInstance() {
    HttpClient* client = g_client;
    if (!client) return;
    g_client = nullptr;
    // The frame driver may already be gone along with its scheduler.
    FrameDriver* driver = FrameDriver::existing();
    // Compared before use: if the driver now has another scheduler, the stored pointer may be dead
    // and isn't dereferenced.
    if (driver && driver->getScheduler() == client->scheduledOn_) {
        client->scheduledOn_->unscheduleUpdateForTarget(client);
    }
    client->scheduledOn_ = nullptr;
    client->release();
}

HttpClient::HttpClient() {
    worker_ = std::thread([this] { workerLoop(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the worker can't miss it between checking its wait condition and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    // A transfer in progress is cut short by its progress callback and still lands in done_. After
    // the join, both queues belong to this thread and need no lock.
    if (worker_.joinable()) worker_.join();
    // Unanswered requests are dropped on this thread.
    for (HttpRequest* request : queue_) request->release();
    for (auto& [request, response] : done_) request->release();
    queue_.clear();
    done_.clear();
}

// Null requests and empty URLs are dropped silently. The retain comes before the push, as the
// worker may pick the request up at once. From then on it must not be changed, because transfer()
// reads it without a lock.
void HttpClient::send(HttpRequest* request) {
    if (!request || request->url.empty()) return;
    Record("http", Describe(*request));
    request->retain();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(request);
    }
    wake_.notify_one();
}

void HttpClient::update(float dt) {
    HttpRequest* request = nullptr;
    HttpResponse response;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_.empty()) return;
        request = done_.front().first;
        response = std::move(done_.front().second);
        done_.pop_front();
    }
    // Called outside the lock: a callback may call send() or pendingCount(), and one thread can't
    // lock a std::mutex twice.
    if (request->callback) request->callback(*request, response);
    request->release();
}

size_t HttpClient::pendingCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + inFlight_ + done_.size();
}

size_t HttpClient::finishedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_.size();
}

std::string HttpClient::Describe(const HttpRequest& request) {
    if (request.method == HttpRequest::Method::Get) return "GET " + GetUrl(request);
    std::string text = "POST " + request.url;
    if (!request.fields.empty()) text += " " + EncodeFields(request.fields);
    for (const auto& [name, path] : request.files) text += " " + name + "=@" + path;
    return text;
}

bool HttpClient::stopRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

HttpResponse HttpClient::transfer(const HttpRequest& request) {
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "curl_easy_init failed";
        return response;
    }
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    // Declared out here because curl keeps only pointers to the form body and the error buffer, so
    // both must live until curl_easy_perform() is done.
    std::string getUrl, formBody;
    char errorText[CURL_ERROR_SIZE] = {};
    if (request.method == HttpRequest::Method::Get) {
        getUrl = GetUrl(request);
        curl_easy_setopt(curl, CURLOPT_URL, getUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        if (request.files.empty()) {
            formBody = EncodeFields(request.fields);
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, formBody.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(formBody.size()));
        } else {
            mime = curl_mime_init(curl);
            for (const auto& [name, value] : request.fields) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, name.c_str());
                curl_mime_data(part, value.c_str(), value.size());
            }
            for (const auto& [name, path] : request.files) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, name.c_str());
                curl_mime_filedata(part, path.c_str());
            }
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
        }
    }
    if (request.method == HttpRequest::Method::Post) {
        // No "100 Continue" round trip: servers that never send one would stall the body.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Seconds for the whole transfer, connecting included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    // Lets destroyInstance() cut a slow transfer short.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                     +[](void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                         // Takes mutex_, so transfer() must be called without it. A nonzero return
                         // makes curl_easy_perform() fail.
                         return static_cast<HttpClient*>(client)->stopRequested() ? 1 : 0;
                     });
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.code);
    // An HTTP error is no curl error: a 404 gives succeeded false with code 404 and no error text.
    // Redirects aren't followed by default, so a 302 counts as failed too.
    response.succeeded = result == CURLE_OK && response.code >= 200 && response.code < 300;
    if (result != CURLE_OK) response.error = errorText[0] ? errorText : curl_easy_strerror(result);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

void HttpClient::workerLoop() {
    for (;;) {
        HttpRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Checked before the queue, so requests still waiting at shutdown are not started.
            if (stopping_) return;
            request = queue_.front();
            queue_.pop_front();
            ++inFlight_;
        }

        HttpResponse response = transfer(*request);

        std::lock_guard<std::mutex> lock(mutex_);
        // Under the same lock as the push, so pendingCount() counts the request exactly once
        // during the move.
        --inFlight_;
        done_.emplace_back(request, std::move(response));
    }
}

}  // namespace eng
