// Packed-sprite pictures: 50 sprites of four 512 x 512 pictures (two PNG and two
// JPEG colour pictures, each with a PNG alpha picture) through the texture
// decoder, from the first submitted job to the last delivery, against the same
// decoders and alpha merge called directly on one thread; and the GL-thread time
// of each delivery update while they arrive (p50, p99, max); and texture
// creation from the decoded pixels against bare glTexImage2D of the same pixels.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <algorithm>
#include <memory>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "eng/GLView.h"
#include "eng/Image.h"
#include "eng/Ref.h"
#include "eng/Texture2D.h"
#include "sprite/PictureEncode.h"
#include "sprite/TexDecoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kSide = 512;
// With four colour and alpha pairs per sprite, both decode benchmarks work through 200 pairs per
// iteration.
constexpr int kSprites = 50;

// Fills an opaque RGBA picture with gradients that wrap at 256: x = 300 with seed 37 gives red 337
// - 256 = 81. The seed shifts red and blue but leaves green alone.
Bytes Picture(int seed) {
    Bytes rgba(static_cast<size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
            p[0] = static_cast<uint8_t>(x + seed), p[1] = static_cast<uint8_t>(y * 3), p[2] = static_cast<uint8_t>((x ^ y) + seed);
            p[3] = 255;
        }
    return rgba;
}

// colour[i] and alpha[i] belong together, so the two lists must be filled in the same order. The
// byte total counts encoded data, not pixels, and is the basis of the throughput figures.
struct Pictures {
    std::vector<Bytes> colour, alpha;
    size_t bytes = 0;
};

// Encodes the pictures on the first call and keeps them for the life of the process. The decode
// benchmarks call it before their loops, so encoding is not timed, and the raw pointers passed to
// the decoders stay valid.
const Pictures& Sprite() {
    static const Pictures pictures = [] {
        Pictures p;
        for (int i = 0; i < 4; ++i) {
            const Bytes rgba = Picture(i * 37);
            Bytes colour, alpha, grey(static_cast<size_t>(kSide) * kSide);
            // The mask is the green channel, which does not depend on the seed, so the four alpha
            // pictures hold the same pixels.
            for (size_t g = 0; g < grey.size(); ++g) grey[g] = rgba[g * 4 + 1];
            // Pictures 0 and 1 become PNG, 2 and 3 JPEG; the alpha is PNG for all four.
            if (i < 2) {
                EncodeRgbaPng(rgba, kSide, kSide, &colour);
            } else {
                EncodeJpeg(rgba, kSide, kSide, 90, &colour);
            }
            EncodeGreyPng(grey, kSide, kSide, &alpha);
            p.colour.push_back(colour);
            p.alpha.push_back(alpha);
            p.bytes += p.colour.back().size() + p.alpha.back().size();
        }
        return p;
    }();
    return pictures;
}

// One listener is allocated per submitted sprite and deletes itself in Free(). The private
// destructor keeps it off the stack and stops other code from deleting it. The counter belongs to
// the benchmark and must outlive the listener.
class CountingListener final : public TexDecoder::Listner {
public:
    explicit CountingListener(int* done) : done_(done) {}
    void OnDecodeCompleted(std::vector<TextureDecoderResult>& results, bool all_ok) override {
        benchmark::DoNotOptimize(results.data());
        // Stop at once, so that a failed decode is not timed as a quick one.
        if (!all_ok) std::abort();
    }
    void Free() override {
        // Counting here rather than on completion means that the waiting loop ends only once the
        // listeners have been freed. The counter is a plain int, so Free() has to run on the
        // thread that reads it.
        ++*done_;
        delete this;
    }

private:
    ~CountingListener() = default;
    int* done_;
};

void BM_TexDecoder(benchmark::State& state) {
    const Pictures& p = Sprite();
    TexDecoder decoder;
    decoder.Start();
    std::vector<double> updateMs;
    for (auto _ : state) {
        // The listeners hold the address of this local, so the iteration must not end before all
        // of them have been freed.
        int done = 0;
        for (int s = 0; s < kSprites; ++s) {
            decoder.BeginMultiDecode();
            for (int i = 0; i < 4; ++i)
                decoder.AppendMultiDecode("bench", i, p.colour[i].data(), p.colour[i].size(), p.alpha[i].data(),
                                          p.alpha[i].size());
            decoder.EndMultiDecode(new CountingListener(&done), 100);
        }
        while (done < kSprites) {
            const auto begin = std::chrono::steady_clock::now();
            decoder.update(0);
            // Each call is recorded, including those that find nothing to deliver, so the
            // percentiles describe all updates and not just the busy ones.
            updateMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            // Leaves the processor to the decoding between polls. The sleep counts in the
            // iteration's time, so the result is only as fine as about 2 ms, but it is outside the
            // update samples.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::sort(updateMs.begin(), updateMs.end());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSprites * static_cast<int64_t>(p.bytes));
    if (!updateMs.empty()) {
        // Indexes into the sorted samples of all iterations: 200 samples give index 100 for p50
        // and 198 for p99. The p99 index is always below the size, so it needs no clamp.
        state.counters["update_p50_ms"] = updateMs[updateMs.size() / 2];
        state.counters["update_p99_ms"] = updateMs[updateMs.size() * 99 / 100];
        state.counters["update_max_ms"] = updateMs.back();
    }
}
// Wall-clock time is needed because this thread mostly sleeps while it waits; its CPU time would
// leave out the decoding.
BENCHMARK(BM_TexDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the same pictures decoded and merged directly, one after the other.
void BM_DirectDecode(benchmark::State& state) {
    const Pictures& p = Sprite();
    for (auto _ : state) {
        for (int s = 0; s < kSprites; ++s)
            for (int i = 0; i < 4; ++i) {
                // Declared inside the loop, so each picture starts from an empty image and pays
                // for its own pixel storage.
                eng::Image image;
                std::string error;
                if (!eng::DecodeImageWithAlpha(p.colour[i].data(), p.colour[i].size(), p.alpha[i].data(),
                                               p.alpha[i].size(), &image, &error))
                    std::abort();
                benchmark::DoNotOptimize(image.rgba.data());
            }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSprites * static_cast<int64_t>(p.bytes));
}
BENCHMARK(BM_DirectDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 512 x 512 decoded picture, and a GL context to upload it into.
struct Upload {
    std::unique_ptr<eng::GLView> view;
    eng::Image image;
    // The short-circuit order matters: the picture is decoded only if the view exists. Picture 0
    // is one of the PNG pairs.
    Upload() {
        std::string error;
        view = eng::GLView::createHeadless(16, 16, &error);
        if (!view || !eng::DecodeImageWithAlpha(Sprite().colour[0].data(), Sprite().colour[0].size(),
                                                Sprite().alpha[0].data(), Sprite().alpha[0].size(), &image, &error))
            std::abort();
    }
};

Upload& SharedUpload() {
    // Both upload benchmarks share this view and its pixels. It is never deleted, so the context
    // stays available until exit.
    static Upload* upload = new Upload();
    return *upload;
}

// glFinish in both, so the upload itself is timed rather than queued.
void BM_TextureCreate(benchmark::State& state) {
    Upload& u = SharedUpload();
    for (auto _ : state) {
        eng::Texture2D* texture = eng::Texture2D::createWithData(u.image.rgba.data(), u.image.width, u.image.height,
                                                                 "bench");
        if (!texture) std::abort();
        glFinish();
        // Draining in the loop keeps textures from piling up, and puts the release inside the
        // timing, as glDeleteTextures is in the baseline.
        eng::AutoreleasePool::current().drain();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(u.image.rgba.size()));
}
BENCHMARK(BM_TextureCreate)->Unit(benchmark::kMicrosecond);

// Baseline: a bare texture name, the same pixels, the same parameters.
void BM_BareTexImage2D(benchmark::State& state) {
    Upload& u = SharedUpload();
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // RGBA rows are always a multiple of 4 bytes long, so 1 reads these pixels just as the
        // default of 4 would.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, u.image.width, u.image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     u.image.rgba.data());
        // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without this
        // line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFinish();
        glDeleteTextures(1, &name);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(u.image.rgba.size()));
}
BENCHMARK(BM_BareTexImage2D)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
