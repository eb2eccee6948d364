#pragma once
// What the load-step tests share: a service stand-in over real packs, a
// requester that answers from a script, a fixture with a real server and
// requester, buffer accounting, and compressed text.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ResTestServer.h"
#include "http/IHttpRequester.h"
#include "pack/PackTestSupport.h"
#include "resource/MemTool.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResLoadSteps.h"

namespace stepstest {

// The service as the steps see it: packs asked in order, roots, and the counters.
class FakeStepHost : public ResStepHost {
public:
    BaseFilePack* FindExpectFilePack(const RealPathInfo& info) override {
        for (BaseFilePack* pack : packs)
            if (pack->IsFileInPack(info.path)) return pack;
        return nullptr;
    }
    std::string GameRootPath() override { return game_root; }
    std::string RemoteUrlPath() override { return remote_url; }
    bool IsFallbackRunning() override { return fallback; }
    void NotifyForDownSizeChange(int64_t bytes) override {
        downloaded += bytes;
        ++notifications;
    }

    std::vector<BaseFilePack*> packs;
    std::string game_root;
    std::string remote_url;
    std::atomic<bool> fallback{false};
    std::atomic<int64_t> downloaded{0};
    std::atomic<int> notifications{0};
};

// Fails the test when the case leaves a request buffer allocated.
class MemToolBalance : public ::testing::Test {
protected:
    void SetUp() override {
        allocated_ = MemTool::AllocatedBytes();
        freed_ = MemTool::FreedBytes();
    }
    void TearDown() override {
        EXPECT_EQ(MemTool::AllocatedBytes() - allocated_, MemTool::FreedBytes() - freed_)
            << "request buffers allocated and freed differ";
    }

private:
    uint64_t allocated_ = 0;
    uint64_t freed_ = 0;
};

// A request record for a virtual path of the given kind.
inline ResLoadInfo Request(const std::string& path, int32_t kind = RES_REQUEST_PACK_OR_HTTP) {
    ResLoadInfo info;
    ResetResLoadInfo(info);
    EXPECT_TRUE(MakeRealPathInfo(path, info.path_info)) << path;
    info.request_type = kind;
    info.request_info.timeout_ms = -1;
    return info;
}

// A plain (kind 1) or save (kind 3) request for url; path_info.path holds url for
// kind 1 and savePath for kind 3.
inline ResLoadInfo HttpRequest(const std::string& url, const std::string& fileName, int32_t kind,
                               const std::string& savePath = "") {
    ResLoadInfo info;
    ResetResLoadInfo(info);
    ResetHttpRequestInfo(info.request_info);
    info.request_type = kind;
    EXPECT_TRUE(SetHttpRequestUrl(info.request_info, url.c_str()));
    EXPECT_TRUE(SetHttpRequestFileName(info.request_info, fileName.c_str()));
    const std::string& path = kind == RES_REQUEST_HTTP_SAVE ? savePath : url;
    std::strncpy(info.path_info.path, path.c_str(), sizeof info.path_info.path - 1);
    return info;
}

// The bytes of a successful step, freed; "<result N>" otherwise (data must then be gone).
inline std::string TakeBytes(ResLoadInfo& info) {
    if (info.result != RES_LOAD_SUCCESS) {
        EXPECT_EQ(info.data, nullptr) << "a failed step keeps no buffer";
        EXPECT_EQ(info.len, 0u);
        return "<result " + std::to_string(info.result) + ">";
    }
    std::string bytes(reinterpret_cast<const char*>(info.data), info.len);
    EXPECT_TRUE(info.len == 0 || info.data[info.len] == 0) << "request buffers end in a zero byte";
    MemTool::FreeResLoadInfo(info);
    return bytes;
}

struct RequesterDeleter {
    void operator()(IHttpRequester* requester) const { IHttpRequester::Dettory(requester); }
};
using RequesterPtr = std::unique_ptr<IHttpRequester, RequesterDeleter>;

// The whole step (ExcuteHttpResRequest) against a real server: a temporary root,
// the resource server at "/cdn" and a real requester.
class ServedStepTest : public MemToolBalance {
protected:
    void SetUp() override {
        MemToolBalance::SetUp();
        host_.remote_url = server_.Url("/cdn");
    }
    // Runs the step on info; returns its outcome, and its bytes (freed) through bytes.
    ResStepOutcome Run(ResLoadInfo& info, std::string& bytes) {
        const ResStepOutcome outcome = ResLoadSteps::ExcuteHttpResRequest(host_, *requester_, info);
        EXPECT_EQ(outcome == ResStepOutcome::kSuccess, info.result == RES_LOAD_SUCCESS);
        bytes = TakeBytes(info);
        return outcome;
    }
    // Runs the step on a fresh request for path: whether it ends in outcome with
    // bytes (see TakeBytes).
    ::testing::AssertionResult RunsTo(const std::string& path, ResStepOutcome outcome, const std::string& bytes,
                                      int32_t kind = RES_REQUEST_PACK_OR_HTTP) {
        ResLoadInfo info = Request(path, kind);
        std::string got;
        const ResStepOutcome ended = Run(info, got);
        if (ended == outcome && got == bytes) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << path << " ended with outcome " << static_cast<int>(ended) << " and \""
                                             << got << "\"";
    }

    packtest::TempDir root_;
    ResTestServer server_;
    FakeStepHost host_;
    RequesterPtr requester_{IHttpRequester::Create()};
};

// text compressed with a zlib (windowBits 15) or gzip (31) wrapper.
inline std::string Compress(const std::string& text, int windowBits = 15) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, uLong(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zlib stream of zeroBytes zero bytes, built without holding them.
inline std::string CompressedZeros(size_t zeroBytes) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::string out;
    std::vector<unsigned char> chunk(1 << 16);
    while (true) {
        const size_t feed = std::min(zeroBytes, zeros.size());
        zeroBytes -= feed;
        z.next_in = zeros.data();
        z.avail_in = uInt(feed);
        const int flush = zeroBytes == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status;
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            status = deflate(&z, flush);
            out.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) {
            EXPECT_EQ(status, Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&z);
    return out;
}

// A requester that answers Request with the scripted codes in turn (the last
// repeats) and serves body; it records what it was asked.
class ScriptedRequester : public IHttpRequester {
public:
    explicit ScriptedRequester(std::vector<int> codes, std::string body = "body")
        : codes_(std::move(codes)), body_(std::move(body)) {}

    void Reset(const char* url) override { resets.push_back(url ? url : ""); }
    int Request(const RequestSetting& setting) override {
        timeouts.push_back(setting.timeout);
        paths.push_back(setting.path ? setting.path : "");
        std::string query;
        for (const auto& pair : setting.query_pairs) {
            if (!pair.key || !pair.key[0]) break;
            query += std::string(query.empty() ? "" : "&") + pair.key + "=" + (pair.value ? pair.value : "");
        }
        queries.push_back(query);
        if (setting.recv_ctrl) recv_orders.push_back(setting.recv_ctrl(setting.recv_ctrl_user, 1000, 1000));
        const int code = codes_[std::min(calls, codes_.size() - 1)];
        ++calls;
        return code;
    }
    const char* GetRequest() override { return ""; }
    const char* GetHeaderBuff() override { return ""; }
    const char* GetHeaderInfo(const char*) override { return nullptr; }
    const char* GetReplyCode() override { return "200"; }
    const char* GetContent() override { return body_.c_str(); }
    int64_t GetContentLen() override { return int64_t(body_.size()); }
    const HttpCookie* GetCookie(const char*) override { return nullptr; }

    size_t calls = 0;
    std::vector<std::string> resets;
    std::vector<uint32_t> timeouts;
    std::vector<std::string> paths;
    std::vector<std::string> queries;
    std::vector<int> recv_orders;

private:
    std::vector<int> codes_;
    std::string body_;
};

}  // namespace stepstest
