// Cutting the byte stream into frames, whatever the reads look like.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/FrameCutter.h"
#include "net/NetMemory.h"

namespace {

using nettest::Frame;
using nettest::LE32;

// Feeds byte streams to a FrameCutter in differently sized reads and checks that the frames,
// refusals and memory use do not depend on the split. Collect receives what the cutter finds, and
// a false return from Feed means the stream was refused. The length of 23 is given here because
// the request is 22 characters plus a zero byte, which a plain literal would lose.
const std::string kPolicy("<policy-file-request/>\0", 23);

// Owns each payload handed to it, so it copies the bytes and then releases the block with
// MsgMemFree. An empty frame may come with a null pointer.
struct Collect : FrameCutter::Sink {
    void OnFrame(char* payload, int32_t length) override {
        frames.emplace_back(payload != nullptr ? payload : "", static_cast<size_t>(length));
        MsgMemFree(payload);
    }
    void OnPolicyRequest() override { ++policies; }
    std::vector<std::string> frames;
    int policies = 0;
};

// Feeds stream in reads of the given sizes (the last repeats); false when the cutter refused.
bool FeedInReads(FrameCutter& cutter, const std::string& stream, const std::vector<size_t>& reads, Collect& sink) {
    size_t at = 0;
    size_t i = 0;
    while (at < stream.size()) {
        // The index stops at the last entry, so {10} cuts 23 bytes into 10, 10 and 3. reads must
        // not be empty, and its last size must not be 0 or the loop would not end.
        size_t n = std::min(reads[std::min(i, reads.size() - 1)], stream.size() - at);
        if (!cutter.Feed(stream.data() + at, static_cast<int32_t>(n), sink)) return false;
        at += n;
        ++i;
    }
    return true;
}

std::vector<std::string> SomePayloads() {
    std::vector<std::string> payloads = {"", "a", std::string(3, 'b'), std::string(4, '\0'), "hello world",
                                         std::string(5000, 'z')};
    // Neighbouring bytes differ, so a piece that is lost or shifted by a few bytes changes the
    // content and not just the length.
    for (size_t i = 0; i < payloads[5].size(); ++i) payloads[5][i] = static_cast<char>(i * 7);
    return payloads;
}

TEST(FrameCutter, SplitAtEveryByteBoundaryDeliversEachFrameOnceWholeAndInOrder) {
    std::vector<std::string> payloads = SomePayloads();
    std::string stream;
    for (const std::string& payload : payloads) stream += Frame(payload);
    // Two reads cut at every position, then byte by byte.
    for (size_t cut = 1; cut < stream.size(); cut += (cut < 64 ? 1 : 97)) {
        FrameCutter cutter(1048576);
        Collect sink;
        ASSERT_TRUE(cutter.Feed(stream.data(), static_cast<int32_t>(cut), sink));
        ASSERT_TRUE(cutter.Feed(stream.data() + cut, static_cast<int32_t>(stream.size() - cut), sink));
        ASSERT_EQ(payloads, sink.frames) << "cut at " << cut;
    }
    FrameCutter cutter(1048576);
    Collect sink;
    ASSERT_TRUE(FeedInReads(cutter, stream, {1}, sink));
    EXPECT_EQ(payloads, sink.frames);
    // Between frames Fill is -4, the four header bytes still to come; from 0 on it counts payload
    // bytes.
    EXPECT_EQ(-4, cutter.Fill());
}

TEST(FrameCutter, ManyFramesInOneReadArriveInOrder) {
    std::string stream;
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        // The leading number makes each payload distinct, so a swapped or repeated frame shows.
        expected.push_back(LE32(i) + std::string(i % 13, 'x'));
        stream += Frame(expected.back());
    }
    FrameCutter cutter(1048576);
    Collect sink;
    ASSERT_TRUE(cutter.Feed(stream.data(), static_cast<int32_t>(stream.size()), sink));
    EXPECT_EQ(expected, sink.frames);
}

TEST(FrameCutter, LengthLimitIsInclusive) {
    struct Case {
        uint32_t length;
        // The last two lengths are negative as 32-bit signed values and must not pass as small
        // ones.
        bool accepted;
    } cases[] = {{1048576, true}, {1048577, false}, {0x80000000u, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        FrameCutter cutter(1048576);
        Collect sink;
        std::string header = LE32(c.length);
        // Only the header is sent, so an oversized length is refused before any payload arrives.
        bool ok = cutter.Feed(header.data(), 4, sink);
        EXPECT_EQ(c.accepted, ok) << c.length;
        if (!c.accepted) continue;
        std::string body(c.length, 'q');
        ASSERT_TRUE(cutter.Feed(body.data(), static_cast<int32_t>(body.size()), sink));
        ASSERT_EQ(1u, sink.frames.size());
        EXPECT_EQ(c.length, sink.frames[0].size());
    }
}

TEST(FrameCutter, PolicyRequestIsAnsweredAndTheFramesAfterItFlow) {
    FrameCutter cutter(1048576);
    Collect sink;
    std::string stream = kPolicy + Frame("one") + Frame("two");
    ASSERT_TRUE(cutter.Feed(stream.data(), static_cast<int32_t>(stream.size()), sink));
    EXPECT_EQ(1, sink.policies);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), sink.frames);
}

TEST(FrameCutter, PolicyRequestSplitAcrossReadsOrWithoutItsZeroIsNotOurs) {
    // First 23 bytes with the wrong last one, then the text without its zero.
    for (const std::string& bad : {kPolicy.substr(0, 22) + "x", kPolicy.substr(0, 22)}) {
        FrameCutter cutter(1048576);
        Collect sink;
        EXPECT_FALSE(cutter.Feed(bad.data(), static_cast<int32_t>(bad.size()), sink));
        EXPECT_EQ(0, sink.policies);
    }
    FrameCutter cutter(1048576);
    Collect sink;
    // Taken as a frame header, the first four characters give 0x6C6F703C, far above the limit.
    EXPECT_FALSE(FeedInReads(cutter, kPolicy, {10}, sink));
    EXPECT_EQ(0, sink.policies);
}

TEST(FrameCutter, PartialPayloadIsFreedWithTheCutter) {
    // The count covers the whole process, so the test compares differences.
    int64_t before = GetNetMemoryStats().msgBlocksLive;
    {
        FrameCutter cutter(1048576);
        Collect sink;
        std::string start = LE32(100) + "abc";
        ASSERT_TRUE(cutter.Feed(start.data(), static_cast<int32_t>(start.size()), sink));
        EXPECT_EQ(3, cutter.Fill());
        // The block exists although just 3 of its 100 bytes have arrived; no sink has it yet, so
        // the cutter must free it.
        EXPECT_EQ(before + 1, GetNetMemoryStats().msgBlocksLive);
    }
    EXPECT_EQ(before, GetNetMemoryStats().msgBlocksLive);
}

}  // namespace
