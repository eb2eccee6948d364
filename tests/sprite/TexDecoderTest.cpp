// The texture-decoding thread on its own, the test thread playing the GL thread.
#include <zlib.h>

#include <chrono>

#include "eng/Image.h"
#include "sprite/TexDecoder.h"
#include "sprite_support.h"

namespace spritetest {
namespace {

// Log shared by a test and its listeners. The listeners hold only a raw pointer to it, so it has
// to be alive whenever a job can still be told or freed.
struct Trail {
    std::vector<std::string> events;
    int frees = 0;
};

// One listener serves one job. The private destructor keeps it off the stack, and Free() ends its
// life, so the tests never delete one and a second Free() on the same object would be invalid.
class TrailListener final : public TexDecoder::Listner {
public:
    TrailListener(Trail* trail, std::string tag, int busy_us = 0) : trail_(trail), tag_(std::move(tag)), busy_(busy_us) {}
    void OnDecodeCompleted(std::vector<TextureDecoderResult>& results, bool all_ok) override {
        trail_->events.push_back(tag_ + (all_ok ? ":ok" : ":fail"));
        // Spins for at least busy_us on the monotonic clock, standing in for an expensive
        // callback. The time is spent inside update(), which is what the frame budget test
        // measures against.
        if (busy_ > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(busy_);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        if (!results.empty()) last_width = results[0].width;
    }
    void Free() override {
        ++trail_->frees;
        trail_->events.push_back("free:" + tag_);
        delete this;
    }
    static inline uint32_t last_width = 0;

private:
    ~TrailListener() = default;
    Trail* trail_;
    std::string tag_;
    int busy_;
};

// A function-local static, so the raw pointer passed with each job stays valid however long the
// job waits.
const Bytes& TinyPng() {
    static const Bytes png = Png(Solid(2, 2, kRed), 2, 2);
    return png;
}

// Queues a colour picture with no alpha picture and returns the id that AbortDecode takes.
uint32_t Submit(TexDecoder& decoder, Trail* trail, const std::string& tag, uint16_t priority, int busy_us = 0) {
    return decoder.DecodeOneTextureAsync(tag, 0, TinyPng().data(), TinyPng().size(), nullptr, 0,
                                         new TrailListener(trail, tag, busy_us), priority);
}

// Updates until n jobs were handed out (told or freed), at most ~5 s.
void DeliverUntil(TexDecoder& decoder, const Trail& trail, int frees) {
    // The target is the total since the Trail was created, not the number of new jobs. Giving up
    // after the last round lets the caller's expectations fail instead of hanging the test.
    for (int i = 0; i < 5000 && trail.frees < frees; ++i) {
        decoder.update(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(TexDecoderTest, HigherLowBytePriorityFirstThenSubmissionOrder) {
    TexDecoder decoder;
    Trail trail;
    // All five jobs are queued before Start, so the worker has the whole set to choose from. With
    // a running worker, p10 could be taken before the others were submitted.
    Submit(decoder, &trail, "p10", 10);
    Submit(decoder, &trail, "p200a", 200);
    Submit(decoder, &trail, "p100", 100);
    Submit(decoder, &trail, "p200b", 200);
    Submit(decoder, &trail, "p511", 511);  // low byte 255
    decoder.Start();
    DeliverUntil(decoder, trail, 5);
    // Keeps just the completion events. rfind with position 0 matches at the start of the string
    // alone, so it acts as a prefix test.
    std::vector<std::string> told;
    for (const std::string& e : trail.events)
        if (e.rfind("free:", 0) != 0) told.push_back(e);
    EXPECT_EQ(told, (std::vector<std::string>{"p511:ok", "p200a:ok", "p200b:ok", "p100:ok", "p10:ok"}));
    EXPECT_EQ(decoder.stats().jobs, 5u);
    EXPECT_EQ(decoder.stats().delivered, 5u);
    EXPECT_EQ(decoder.stats().images, 5u);
    EXPECT_EQ(decoder.stats().bytes, 5u * TinyPng().size());
}

TEST(TexDecoderTest, AnAbortedJobGetsOnlyFreeWhateverItsStage) {
    TexDecoder decoder;
    Trail trail;
    // Aborted before there is a worker, so the job is still waiting in the queue.
    const uint32_t queued = Submit(decoder, &trail, "queued", 1);
    decoder.AbortDecode(queued);
    decoder.Start();
    // The wait below needs two images although one of the two jobs submitted so far is already
    // aborted, so the aborted job counts as an image too.
    const uint32_t finished = Submit(decoder, &trail, "finished", 1);
    while (decoder.stats().images < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This job has been decoded, but no update has run yet, so its listener has heard nothing.
    decoder.AbortDecode(finished);
    Submit(decoder, &trail, "kept", 1);
    DeliverUntil(decoder, trail, 3);
    EXPECT_EQ(trail.events, (std::vector<std::string>{"free:queued", "free:finished", "kept:ok", "free:kept"}));
    EXPECT_EQ(decoder.stats().aborted, 2u);
}

TEST(TexDecoderTest, StopFreesEveryUndeliveredJobOnceAndStartGoesOn) {
    // Declared outside the block because the decoder's destructor still reaches a listener that
    // writes to it.
    Trail trail;
    {
        TexDecoder decoder;
        decoder.Start();
        for (int i = 0; i < 20; ++i) Submit(decoder, &trail, "j" + std::to_string(i), 1);
        // Lets the worker get some way into the jobs. How many are waiting or finished when Stop
        // comes depends on timing, and the expectations hold for any mix.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        decoder.Stop();
        EXPECT_EQ(trail.frees, 20);
        // Finished jobs are not told by Stop either: no update has run, so all 20 get Free alone.
        EXPECT_EQ(decoder.stats().delivered, 0u);
        // Jobs wait while stopped; Start brings a new worker.
        Submit(decoder, &trail, "after", 1);
        decoder.Start();
        // 20 jobs freed by Stop plus this one make 21.
        DeliverUntil(decoder, trail, 21);
        EXPECT_EQ(trail.events.back(), "free:after");
        EXPECT_EQ(decoder.stats().delivered, 1u);
        Submit(decoder, &trail, "at-exit", 1);
    }
    EXPECT_EQ(trail.frees, 22);  // the destructor stops and frees the last one
}

TEST(TexDecoderTest, DeliveryKeepsToTheFrameBudget) {
    TexDecoder decoder;
    Trail trail;
    constexpr int kJobs = 1000;
    // Each callback costs at least 1000 microseconds, so ten of them already use 10 ms of one
    // update.
    for (int i = 0; i < kJobs; ++i) Submit(decoder, &trail, std::to_string(i), 1, 1000);
    decoder.Start();
    while (decoder.stats().images < kJobs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Slack between the counter reaching 1000 and the last job being ready for delivery. An update
    // that finds nothing ready would fail the lower bound below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int updates = 0;
    while (trail.frees < kJobs) {
        const int before = trail.frees;
        decoder.update(0);
        const int delivered = trail.frees - before;
        // At least one delivery per update also guarantees that this loop ends.
        ASSERT_GE(delivered, 1);
        ASSERT_LE(delivered, 10);
        ++updates;
    }
    // Each job leaves two events in a row, told then freed, so job 3 is told at index 6 and freed
    // at 7. This checks submission order across updates as well.
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(trail.events[2 * i], std::to_string(i) + ":ok");
    EXPECT_GE(updates, kJobs / 10);
}

TEST(TexDecoderTest, PicturesAndTheirFailures) {
    const Bytes colour = Png(FixtureImage0(), 64, 32);
    const Bytes grey = Png(FixtureAlpha0(), 64, 32, PNG_FORMAT_GRAY);
    // An RGB alpha picture gives its luma: (90, 200, 30) -> round(26.91 + 117.4 + 3.42) = 148.
    const Bytes rgbAlpha = Png(Solid(64, 32, Rgba{90, 200, 30, 255}), 64, 32, PNG_FORMAT_RGB);
    const Bytes small = Png(Solid(32, 32, kRed), 32, 32);
    Bytes huge = Png(Solid(1, 1, kRed), 1, 1);
    // Width and height in the IHDR chunk, 100,000 each (big-endian), with its CRC made right.
    for (size_t at : {16, 20}) huge[at] = 0, huge[at + 1] = 0x01, huge[at + 2] = 0x86, huge[at + 3] = 0xA0;
    // The checksum covers the 4-byte chunk type and 13 data bytes, 17 from offset 12, and is
    // stored right after them at 29. With a stale one the picture could be refused for its
    // checksum and the dimensions would go untested.
    const uLong crc = crc32(0, &huge[12], 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));

    TextureDecoderResult merged = TexDecoder::DecodeOne("m", 0, colour.data(), colour.size(), grey.data(), grey.size());
    ASSERT_TRUE(merged.success);
    EXPECT_EQ(merged.width, 64u);
    EXPECT_EQ(merged.rgba[3], 255);                          // cell 0
    EXPECT_EQ(merged.rgba[(0 * 64 + 50) * 4 + 3], 128);      // cell 3
    // Pixel 50 lies in cell 3 (columns 48 to 63), where alpha is 128. Colour multiplied by alpha
    // would read about 128 here, so 255 shows that it is left unmultiplied.
    EXPECT_EQ(merged.rgba[(0 * 64 + 50) * 4 + 0], 255);      // white stays white
    TextureDecoderResult luma =
        TexDecoder::DecodeOne("l", 0, colour.data(), colour.size(), rgbAlpha.data(), rgbAlpha.size());
    ASSERT_TRUE(luma.success);
    EXPECT_EQ(luma.rgba[3], 148);

    const Bytes garbage(64, 0x5A);
    // The length is kept apart from the bytes so that a row can pass a valid picture cut short. A
    // null alpha means no alpha picture.
    const struct {
        const char* what;
        const Bytes* colour;
        const Bytes* alpha;
        size_t colourLen;
    } failures[] = {
        {"sizes differ", &colour, &small, colour.size()},
        {"unrecognised bytes", &garbage, nullptr, garbage.size()},
        {"fewer than 8 bytes", &colour, nullptr, 7},
        {"truncated", &colour, nullptr, colour.size() / 2},
        {"header of 100000 x 100000", &huge, nullptr, huge.size()},
    };
    for (const auto& f : failures) {
        TextureDecoderResult r = TexDecoder::DecodeOne("f", 0, f.colour->data(), f.colourLen,
                                                       f.alpha ? f.alpha->data() : nullptr, f.alpha ? f.alpha->size() : 0);
        EXPECT_FALSE(r.success) << f.what;
        // A failed decode must not leave partly filled pixels behind.
        EXPECT_TRUE(r.rgba.empty()) << f.what;
    }
}

}  // namespace
}  // namespace spritetest
