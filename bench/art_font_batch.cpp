// 500 moving four-glyph art-font labels in one CCArtFontBatchNode: the batch's
// per-frame quad update (transforms written into its store) against a memcpy
// of the same quad bytes. The art font is a packed sprite made here and
// served by a loader that answers at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eng/GLView.h"
#include "eng/MatrixStack.h"
#include "eng/RenderSink.h"
#include "eng/Ref.h"
#include "resource/obj/ResObj.h"
#include "resource/service/IResLoader.h"
#include "resource/service/IResourceLoadListner.h"
#include "sprite/CCResCspriteManager.h"
#include "sprite/CspriteWriter.h"
#include "sprite/TexDecoder.h"
#include "text/CCArtFontBatchNode.h"
#include "text/CCLabelArtFont.h"

namespace {

// Answers every request with the font's bytes at the next Pump.
class FontLoader final : public IResLoader {
public:
    // The bytes are kept for the whole run, since the same font answers each request whatever its
    // path.
    explicit FontLoader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t RequestAsyncLoad(const char*, IResourceLoadListner* listener, unsigned short, ResRequestType,
                              ResHttpRetryType, std::string) override {
        // Only queues the request: the listener is called from a later Pump, after the caller has
        // received its id. Ids start at 1, so 0 is never handed out.
        pending_.push_back({next_, listener});
        return next_++;
    }
    void AbortAsyncLoad(uint64_t id) override { aborted_.push_back(id); }
    void Pump() {
        // The queue is swapped out first, so a request made from inside a callback goes into the
        // now empty pending_ and waits for the next Pump instead of changing the vector being
        // walked.
        std::vector<Pending> now;
        now.swap(pending_);
        for (const Pending& p : now) {
            bool aborted = false;
            // The list is read afresh for each entry, so an abort made by an earlier callback of
            // the same Pump still stops a later answer.
            for (uint64_t id : aborted_) aborted |= id == p.id;
            if (!aborted) {
                // Each answer points at its own copy, which dies at the end of this block, so
                // info.data is good only during OperationCompleted.
                std::vector<uint8_t> copy = bytes_;
                ResLoadInfo info;
                ResetResLoadInfo(info);
                info.result = RES_LOAD_SUCCESS;
                info.data = copy.data();
                info.len = static_cast<uint32_t>(copy.size());
                p.listener->OperationCompleted(p.id, info);
            }
            // Runs once per request, answered or aborted, and always after the answer. The
            // listener must not be used past this point.
            p.listener->Free();
        }
    }

private:
    struct Pending {
        uint64_t id;
        IResourceLoadListner* listener;
    };
    std::vector<uint8_t> bytes_;
    std::vector<Pending> pending_;
    std::vector<uint64_t> aborted_;
    uint64_t next_ = 1;
};

// Ten 16 x 24 digit pictures side by side, "D0" ... "D9".
std::vector<uint8_t> DigitFont() {
    // Ten pictures of 16 pixels make the width of 160. Every byte is 255, so all digits are the
    // same opaque white box; only their names and places differ.
    std::vector<uint8_t> rgba(160 * 24 * 4, 255);
    // SavePng writes to a path, so the picture goes through a file that is read back and removed.
    // The process id in the name keeps two runs at once from sharing it.
    const std::string png = "/tmp/bench_digits_" + std::to_string(getpid()) + ".png";
    eng::SavePng(png, 160, 24, rgba);
    std::ifstream in(png, std::ios::binary);
    csprite::PictureBytes picture;
    picture.colour.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(png.c_str());
    csprite::File file;
    file.version = csprite::kVersion;
    for (int d = 0; d < 10; ++d) {
        csprite::AnimationRecord anim;
        anim.name = "D" + std::to_string(d);
        csprite::FrameRecord frame;
        // The left edge is a fraction of the sheet's width, while width and height are in pixels:
        // digit 3 gets 0.3, which is pixel 48 of 160.
        frame.left = d / 10.0f;
        frame.width = 16;
        frame.height = 24;
        anim.frames.push_back(frame);
        file.animations.push_back(anim);
    }
    // One image record to go with the one picture handed to Write.
    file.images.emplace_back();
    return csprite::Write(file, {picture});
}

// What the benchmarks share. A null batch means that setup stopped before the font was requested,
// and labels is then empty.
struct Scene {
    std::unique_ptr<eng::GLView> view;
    std::unique_ptr<FontLoader> loader;
    TexDecoder* decoder = nullptr;
    CCResCspriteManager* manager = nullptr;
    CCArtFontBatchNode* batch = nullptr;
    std::vector<CCLabelArtFont*> labels;
};

Scene* Shared() {
    // Built on the first call and never deleted, so every benchmark works on the same labels, and
    // the loader stays alive for ResObj, which is given only a raw pointer to it.
    static Scene* scene = [] {
        auto* s = new Scene;
        std::string error;
        s->view = eng::GLView::createHeadless(64, 64, &error);
        // Without a view the scene goes back half empty; the quad update then reports an error and
        // the memcpy baseline falls back to a fixed quad count.
        if (!s->view) return s;
        eng::GLView::setShared(s->view.get());
        s->loader = std::make_unique<FontLoader>(DigitFont());
        // The loader has to be in place before createWithSpriteFile below, or the font's request
        // would not reach it.
        ResObj::SetLoader(s->loader.get());
        s->decoder = TexDecoder::sharedTexDecoder();
        s->decoder->Start();
        s->manager = CCResCspriteManager::sharedCCResCspriteManger();
        s->batch = CCArtFontBatchNode::createWithSpriteFile("/res/digits.csprite");
        s->batch->retain();
        for (int i = 0; i < 500; ++i) {
            CCLabelArtFont* label = CCLabelArtFont::create();
            // The numbers run from 1000 to 1000 + 499 * 7 = 4493, so each label has exactly four
            // digits. "D" is the start of the animation names made in DigitFont.
            label->AddContent(std::to_string(1000 + i * 7).c_str(), "D");
            s->batch->addChild(label);
            s->labels.push_back(label);
        }
        // No frame loop runs here, so loader, decoder and manager are stepped by hand, in the
        // order the data passes through them. The limit of 5000 turns, each with a sleep of at
        // least 1 ms, ends a load that never finishes.
        for (int i = 0; i < 5000 && s->batch->isWaiting(); ++i) {
            s->loader->Pump();
            s->decoder->update(0);
            s->manager->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return s;
    }();
    return scene;
}

void BM_BatchQuadUpdate(benchmark::State& state) {
    Scene* scene = Shared();
    if (!scene->batch || scene->batch->isWaiting()) return state.SkipWithError("the art font did not load");
    eng::RenderSink* sink = eng::RenderSink::current();
    eng::RenderSink::set(nullptr);  // the update alone, nothing queued
    float t = 0;
    for (auto _ : state) {
        // A new offset each turn moves every label, so no turn can reuse the last one's
        // transforms. Label 26 stands in column 1 of row 1, at (38 + t, 30).
        t += 1;
        for (size_t i = 0; i < scene->labels.size(); ++i) {
            scene->labels[i]->setPosition(static_cast<float>(i % 25) * 38 + t, static_cast<float>(i / 25) * 30);
        }
        scene->batch->visit(eng::Mat4{});
    }
    // Put back what was current before, so the null sink does not outlast this benchmark.
    eng::RenderSink::set(sink);
    state.counters["quads"] = scene->batch->quadCount();
}
BENCHMARK(BM_BatchQuadUpdate);

void BM_MemcpyQuadsBaseline(benchmark::State& state) {
    Scene* scene = Shared();
    // The fallback of 2000 is 500 labels times four glyphs.
    const size_t quads = scene->batch ? static_cast<size_t>(scene->batch->quadCount()) : 2000;
    std::vector<eng::V3F_C4B_T2F_Quad> from(quads), to(quads);
    float t = 0;
    for (auto _ : state) {
        t += 1;
        for (size_t i = 0; i < scene->labels.size(); ++i) {
            // The labels move here too, with the same arithmetic, so both benchmarks carry the
            // cost of setPosition and differ in how the quads get written.
            scene->labels[i]->setPosition(static_cast<float>(i % 25) * 38 + t, static_cast<float>(i / 25) * 30);
        }
        std::memcpy(to.data(), from.data(), quads * sizeof(eng::V3F_C4B_T2F_Quad));
        benchmark::DoNotOptimize(to.data());
    }
    state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_MemcpyQuadsBaseline);

}  // namespace

BENCHMARK_MAIN();
