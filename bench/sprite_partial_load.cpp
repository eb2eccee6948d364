// A packed sprite of four 512 x 512 pictures (PNG colour with a PNG alpha
// picture), one animation per picture: loading one animation against loading
// the whole file, in time and in stored bytes handed to the decoder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "eng/GLView.h"
#include "eng/Ref.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteManager.h"
#include "sprite/CspriteWriter.h"
#include "sprite/PictureEncode.h"
#include "sprite/TexDecoder.h"

namespace {

// Measures what loading a single animation saves over loading the whole file, using a packed file
// built once in memory. Animation i uses picture i alone, so a load of "anim0" needs one picture
// of the four. Load() registers the same bytes under a fresh name, starts the load and pumps the
// decoder and the manager until its listener reports completion. RunLoads() repeats that and
// publishes the decoded bytes beside the file size.
constexpr int kSide = 512;
constexpr int kPictures = 4;

struct World {
    std::unique_ptr<eng::GLView> view;
    std::vector<uint8_t> bytes;

    World() {
        std::string error;
        view = eng::GLView::createHeadless(16, 16, &error);
        TexDecoder::sharedTexDecoder()->Start();
        csprite::File file;
        std::vector<csprite::PictureBytes> pictures;
        for (int i = 0; i < kPictures; ++i) {
            std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4), grey(static_cast<size_t>(kSide) * kSide);
            for (size_t p = 0; p < grey.size(); ++p) {
                // p runs over the pixels row by row, and as a row is 512 = 2^9 pixels, p >> 9 is
                // the row. Pixel 1030 is row 2, column 6, and its grey is 2 xor 6 = 4.
                rgba[p * 4] = static_cast<uint8_t>(p + i * 50), rgba[p * 4 + 1] = static_cast<uint8_t>(p >> 9);
                rgba[p * 4 + 2] = static_cast<uint8_t>(i * 60), rgba[p * 4 + 3] = 255;
                grey[p] = static_cast<uint8_t>((p >> 9) ^ p);
            }
            csprite::PictureBytes picture;
            EncodeRgbaPng(rgba, kSide, kSide, &picture.colour);
            EncodeGreyPng(grey, kSide, kSide, &picture.alpha);
            pictures.push_back(picture);
            csprite::AnimationRecord anim;
            anim.name = "anim" + std::to_string(i);
            anim.unitMs = 100;
            // One frame covers the whole picture; the last value is the picture's index.
            anim.frames.push_back(csprite::FrameRecord{0, 0, 0, 0, kSide, kSide, 0, static_cast<uint16_t>(i)});
            file.animations.push_back(anim);
        }
        bytes = csprite::Write(file, pictures);
    }
};

World& Shared() {
    static World* world = new World();
    return *world;
}

// Allocated for one load and deleted by its own Free(), so the caller must not delete it. The flag
// it sets lives on the stack of Load(), which waits for it before returning.
class DoneListener final : public ResObj::Listner {
public:
    explicit DoneListener(bool* done) : done_(done) {}
    void OnPreparedCompleted(ResObj* obj) override {
        // The cast is unchecked and relies on the listener being used only for packed sprites. A
        // failed load aborts the run instead of being timed.
        if (!static_cast<CCResCsprite*>(obj)->IsOk()) std::abort();
        *done_ = true;
    }
    void Free() override { delete this; }

private:
    ~DoneListener() = default;
    bool* done_;
};

// Loads the file under a new name (one animation, or whole); the stored bytes decoded for it.
uint64_t Load(bool whole, int serial) {
    World& world = Shared();
    CCResCspriteManager* manager = CCResCspriteManager::sharedCCResCspriteManger();
    TexDecoder* decoder = TexDecoder::sharedTexDecoder();
    // The serial keeps a load from meeting a sprite that an earlier pass already loaded. Serial 3
    // of the single-animation case gives "/res/bench_partial_one_3.csprite".
    const std::string name = "/res/bench_partial_" + std::string(whole ? "whole_" : "one_") + std::to_string(serial) + ".csprite";
    auto* sprite = static_cast<CCResCsprite*>(manager->Create(name));
    sprite->SetAsEmbeded(world.bytes.data(), world.bytes.size());
    // The decoder's byte count runs on across loads, so the difference is what this one added.
    const uint64_t before = decoder->stats().bytes;
    bool done = false;
    if (whole) manager->AsyncLoad(name, new DoneListener(&done), nullptr);
    else manager->AsyncAnimatinLoad(name, "anim0", new DoneListener(&done), nullptr);
    while (!done) {
        decoder->update(0);
        manager->update(0);
    }
    eng::AutoreleasePool::current().drain();
    return decoder->stats().bytes - before;
}

void RunLoads(benchmark::State& state, bool whole) {
    uint64_t decoded = 0;
    int serial = 0;
    // Overwritten on each pass, so the counter shows the last load and not a sum; the passes all
    // load the same bytes.
    for (auto _ : state) decoded = Load(whole, serial++);
    state.counters["decoded_bytes"] = static_cast<double>(decoded);
    state.counters["file_bytes"] = static_cast<double>(Shared().bytes.size());
}

void BM_LoadOneAnimation(benchmark::State& state) { RunLoads(state, false); }
// The count is fixed because each pass registers another sprite under a new name, and a
// free-running count would keep adding them.
BENCHMARK(BM_LoadOneAnimation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// Baseline: the same bytes loaded whole.
void BM_LoadWholeFile(benchmark::State& state) { RunLoads(state, true); }
BENCHMARK(BM_LoadWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
