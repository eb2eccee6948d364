/*
 * Sends requests through the HTTP client to a small server on the loopback address and checks both
 * what arrives there and how answers come back. The client transfers in the background and counts
 * finished transfers, but callbacks run only when its update is called, by a frame or directly.
 * Tests therefore wait for the count first and then run a frame to receive an answer. The server's
 * request list and the recorded lines are shared between threads and have a mutex each.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/HttpClient.h"
#include "eng/Recorder.h"
#include "eng/Scheduler.h"

namespace eng {
namespace {

// A one-thread HTTP server on 127.0.0.1 with a free port. It keeps every request
// it reads and answers "/missing" with 404, "/hang" never, everything else with
// 200 and "body of <target>".
class TestHttpServer {
public:
    // The headers leave out the request line and the blank line that ends them.
    struct Request {
        std::string requestLine;
        std::string headers;
        std::string body;
    };

    // Port 0 lets the system choose a free port, which getsockname reads back after the bind. The
    // thread starts last because it uses the listener; clients that connect earlier wait in the
    // listen queue.
    TestHttpServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The thread notices the flag after at most one 20 ms poll once it is idle. It is joined
    // before the sockets are closed, as it uses both the listener and the held list.
    ~TestHttpServer() {
        stopping_ = true;
        thread_.join();
        for (int fd : held_) close(fd);
        close(listener_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy made under the lock, so a test can inspect it while the server goes on
    // adding.
    std::vector<Request> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            // A plain accept would block until the next connection and keep the destructor
            // waiting; the timeout lets the loop look at the flag again.
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            handle(fd);
        }
    }
    // Serves one connection with one request: reads until the header block and the announced body
    // are complete, records the request, then answers and closes. It runs on the server thread, so
    // requests are recorded in the order they were accepted.
    void handle(int fd) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        // Stays zero for a request without a body, which is then complete at the blank line.
        size_t contentLength = 0;
        while (true) {
            if (headerEnd == std::string::npos) {
                // Searches all the data so far, since the blank line may be split between two
                // reads.
                headerEnd = data.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    const std::string headers = data.substr(0, headerEnd);
                    const size_t at = headers.find("Content-Length: ");
                    // The label is 16 characters long, and stoul stops at the line end:
                    // "Content-Length: 27" gives 27. The match depends on upper and lower case.
                    if (at != std::string::npos) contentLength = std::stoul(headers.substr(at + 16));
                }
            }
            // The 4 is the blank line's own length: with the headers ending at 100 and a body of
            // 27, 131 bytes are needed.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            // The peer closed early or the read failed; the partial request is not recorded.
            if (got <= 0) {
                close(fd);
                return;
            }
            data.append(buffer, static_cast<size_t>(got));
        }
        Request request;
        const size_t lineEnd = data.find("\r\n");
        request.requestLine = data.substr(0, lineEnd);
        // For "GET /a HTTP/1.1" followed by "Host: h", the line ends at 15 and the headers at 24,
        // so 24 - 15 - 2 = 7 characters are taken from 17.
        request.headers = data.substr(lineEnd + 2, headerEnd - lineEnd - 2);
        request.body = data.substr(headerEnd + 4, contentLength);
        {
            // Recorded before the answer goes out, so a test that has seen a transfer finish also
            // finds its request here. The block ends the lock before the send.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        const std::string target = request.requestLine.substr(request.requestLine.find(' ') + 1);
        // The second word of the request line, with its query: the special paths match only
        // without one, and the answer repeats the query.
        const std::string path = target.substr(0, target.find(' '));
        if (path == "/hang") {
            // Closing the socket would make the transfer fail; left open, it keeps the client
            // waiting until the destructor closes it.
            held_.push_back(fd);  // never answered
            return;
        }
        const bool missing = path == "/missing";
        const std::string body = missing ? "no" : "body of " + path;
        const std::string response = std::string(missing ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                                     "\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body;
        // Without MSG_NOSIGNAL, a client that has already hung up could raise SIGPIPE and end the
        // test process.
        send(fd, response.data(), response.size(), MSG_NOSIGNAL);
        close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    // Set by the test's thread and read by the server's.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
    // Used by the server thread alone until it is joined, so it needs no lock.
    std::vector<int> held_;
};

// Keeps its own copies, because the request is released once it has been answered.
struct Delivery {
    std::string tag;
    HttpResponse response;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRecordSink([this](const std::string& kind, const std::string& details) {
            std::lock_guard<std::mutex> lock(recordsMutex);
            if (kind == "http") records.push_back(details);
        });
    }
    // The client goes first: its callbacks point into this fixture, and it is scheduled with the
    // driver. The sink also captures the fixture and must not outlive it.
    void TearDown() override {
        HttpClient::destroyInstance();
        FrameDriver::destroy();
        AutoreleasePool::current().drain();
        SetRecordSink(nullptr);
    }
    // A request whose answer lands in `deliveries`.
    HttpRequest* request(const std::string& url, HttpRequest::Method method, const std::string& tag) {
        HttpRequest* r = HttpRequest::create();
        r->url = url;
        r->method = method;
        r->tag = tag;
        // Runs inside the client's update on the test's thread, so the list needs no lock.
        r->callback = [this](HttpRequest& req, const HttpResponse& response) {
            deliveries.push_back(Delivery{req.tag, response});
        };
        return r;
    }
    // Waits (bounded) until the worker has finished `count` transfers.
    bool waitForFinished(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The count covers the client's whole life: a test that sends a second request waits for
        // 2, not for 1 again.
        while (HttpClient::getInstance()->finishedCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Declared first and so destroyed last, after TearDown has ended the client that talks to it.
    TestHttpServer server;
    std::mutex recordsMutex;
    std::vector<std::string> records;
    std::vector<Delivery> deliveries;
};

TEST_F(HttpClientTest, GetEncodesFieldsIntoTheQuery) {
    HttpRequest* plain = request(server.url("/report"), HttpRequest::Method::Get, "plain");
    // Exercises the escapes: the space becomes %20, the ampersand %26, the equals sign %3D, the
    // slash %2F, and the accented letter its two UTF-8 bytes, %C3%A9.
    plain->fields = {{"error_msg", "a b&c=d/é"}, {"n", "1"}};
    // This address already has a query, so its field is joined with an ampersand instead of a
    // second question mark.
    HttpRequest* joined = request(server.url("/report?v=2"), HttpRequest::Method::Get, "joined");
    joined->fields = {{"k", "x"}};
    HttpClient* client = HttpClient::getInstance();
    client->send(plain);
    client->send(joined);
    ASSERT_TRUE(waitForFinished(2));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "GET /report?error_msg=a%20b%26c%3Dd%2F%C3%A9&n=1 HTTP/1.1");
    EXPECT_EQ(requests[1].requestLine, "GET /report?v=2&k=x HTTP/1.1");
    std::lock_guard<std::mutex> lock(recordsMutex);
    EXPECT_EQ(records, (std::vector<std::string>{"GET " + server.url("/report?error_msg=a%20b%26c%3Dd%2F%C3%A9&n=1"),
                                                 "GET " + server.url("/report?v=2&k=x")}));
}

TEST_F(HttpClientTest, PostSendsAFormBody) {
    HttpRequest* post = request(server.url("/submit"), HttpRequest::Method::Post, "post");
    post->fields = {{"name", "a b"}, {"sum", "1+1=2"}};
    HttpClient::getInstance()->send(post);
    ASSERT_TRUE(waitForFinished(1));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "POST /submit HTTP/1.1");
    EXPECT_NE(requests[0].headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    // The plus sign must be escaped, since a form decoder reads a bare one as a space.
    EXPECT_EQ(requests[0].body, "name=a%20b&sum=1%2B1%3D2");
    // The request is still alive here: no update has answered it and the pool has not been
    // drained.
    EXPECT_EQ(HttpClient::Describe(*post), "POST " + server.url("/submit") + " name=a%20b&sum=1%2B1%3D2");
}

TEST_F(HttpClientTest, PostWithFilesIsMultipart) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("eng_http_" + std::to_string(getpid()) + ".dmp");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the upload starts.
    std::ofstream(file) << "crash-bytes";
    HttpRequest* upload = request(server.url("/crash"), HttpRequest::Method::Post, "upload");
    upload->fields = {{"version", "1.0"}};
    upload->files = {{"dump", file.string()}};
    HttpClient::getInstance()->send(upload);
    ASSERT_TRUE(waitForFinished(1));
    // Removed only after the transfer has finished, because the request carries the path and not
    // the contents.
    std::filesystem::remove(file);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].headers.find("Content-Type: multipart/form-data"), std::string::npos);
    EXPECT_NE(requests[0].body.find("name=\"version\"\r\n\r\n1.0"), std::string::npos);
    EXPECT_NE(requests[0].body.find("name=\"dump\""), std::string::npos);
    EXPECT_NE(requests[0].body.find("crash-bytes"), std::string::npos);
}

TEST_F(HttpClientTest, OneResponseIsDeliveredPerFrameThenTheRequestIsReleased) {
    FrameDriver* driver = FrameDriver::shared();
    HttpClient* client = HttpClient::getInstance();
    HttpRequest* ok = request(server.url("/a"), HttpRequest::Method::Get, "ok");
    HttpRequest* missing = request(server.url("/missing"), HttpRequest::Method::Get, "missing");
    const uint64_t okId = ok->objectId();
    client->send(ok);
    ASSERT_TRUE(waitForFinished(1));  // keeps the delivery order known
    client->send(missing);
    ASSERT_TRUE(waitForFinished(2));
    // A finished transfer stays pending until its answer has been delivered.
    EXPECT_EQ(client->pendingCount(), 2u);

    driver->mainLoop();  // the client runs as a system-priority update of the frame
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].tag, "ok");
    EXPECT_TRUE(deliveries[0].response.succeeded);
    EXPECT_EQ(deliveries[0].response.code, 200);
    EXPECT_EQ(deliveries[0].response.body, "body of /a");
    // Two references end in this one frame: the client's after the callback, and the pool's in the
    // drain that closes the loop.
    EXPECT_FALSE(Ref::isLive(okId)) << "released once answered";
    EXPECT_EQ(client->pendingCount(), 1u);

    driver->mainLoop();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[1].tag, "missing");
    // The transfer itself worked, but a 404 does not count as success.
    EXPECT_FALSE(deliveries[1].response.succeeded);
    EXPECT_EQ(deliveries[1].response.code, 404);
    driver->mainLoop();
    EXPECT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(client->pendingCount(), 0u);
}

TEST_F(HttpClientTest, AnUnreachableServerFailsWithAnError) {
    int closedPort;
    {
        // This server lives just long enough to obtain a port; once it is destroyed nothing
        // listens there and the connection is refused.
        TestHttpServer gone;
        closedPort = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
    }
    HttpClient* client = HttpClient::getInstance();
    client->send(request("http://127.0.0.1:" + std::to_string(closedPort) + "/x", HttpRequest::Method::Get, "gone"));
    ASSERT_TRUE(waitForFinished(1));
    // Delivers the answer directly, without running a frame.
    client->update(0);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_FALSE(deliveries[0].response.succeeded);
    EXPECT_FALSE(deliveries[0].response.error.empty());
}

TEST_F(HttpClientTest, AnEmptyAddressIsNotSent) {
    HttpRequest* empty = request("", HttpRequest::Method::Get, "empty");
    // With this field appended the full address would no longer be empty, so the client has to
    // judge the address itself.
    empty->fields = {{"a", "1"}};
    const uint64_t id = empty->objectId();
    HttpClient* client = HttpClient::getInstance();
    client->send(empty);
    EXPECT_EQ(client->pendingCount(), 0u);
    // The one reference left is the pool's, and the drain below ends it.
    EXPECT_EQ(empty->retainCount(), 1u) << "the client keeps no reference";
    AutoreleasePool::current().drain();
    EXPECT_FALSE(Ref::isLive(id));
    std::lock_guard<std::mutex> lock(recordsMutex);
    EXPECT_TRUE(records.empty());
}

TEST_F(HttpClientTest, DestroyingTheClientDropsUnansweredRequests) {
    HttpClient* client = HttpClient::getInstance();
    HttpRequest* hanging = request(server.url("/hang"), HttpRequest::Method::Get, "hang");
    HttpRequest* queued = request(server.url("/b"), HttpRequest::Method::Get, "queued");
    const uint64_t hangingId = hanging->objectId(), queuedId = queued->objectId();
    client->send(hanging);
    client->send(queued);
    // Leaves the client's references as the only ones, so the checks below show whether it gives
    // them up.
    AutoreleasePool::current().drain();
    // Wait until the hanging transfer has reached the server.
    for (int i = 0; i < 2000 && server.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Has to return although the server will not answer the first request.
    HttpClient::destroyInstance();
    EXPECT_FALSE(Ref::isLive(hangingId));
    EXPECT_FALSE(Ref::isLive(queuedId));
    EXPECT_TRUE(deliveries.empty());
    // A leftover entry would make the next frame update a destroyed client.
    EXPECT_FALSE(FrameDriver::shared()->getScheduler()->isScheduledForUpdate(client));
}

}  // namespace
}  // namespace eng
