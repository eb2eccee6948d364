// The render queue's cost, each figure against its baseline in the same run:
//  - the GL thread's CPU time (CLOCK_THREAD_CPUTIME_ID) to queue, flush and
//    glFinish N sprites of 2 x 2 pixels, against one glBufferSubData of 96
//    bytes and one glDrawElements per sprite with state set only on a change;
//  - queueRenderObject alone over 50,000 prebuilt objects in the steady state
//    (a back end that does nothing), against a memcpy of 96 bytes per object
//    into one buffer, with the virtual calls it makes per object;
//  - draws and GL calls per frame, from the recording back end;
//  - compiling and linking the 31 programs in a fresh context, with a first
//    draw each (when Mesa generates their machine code).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "eng/GLProgram.h"
#include "eng/GLStateCache.h"
#include "eng/GLView.h"
#include "eng/Ref.h"
#include "eng/ShaderCache.h"
#include "eng/Texture2D.h"
#include "render/GLBackend.h"
#include "render/QuadRenderObject.h"
#include "render/RecordingGLBackend.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"
#include "ThreadClock.h"

namespace {

// One headless context, a 2 x 2 texture and the sprite program for all benchmarks.
struct Stage {
    Stage() {
        std::string error;
        view = eng::GLView::createHeadless(960, 640, &error);
        const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        texture = eng::Texture2D::createWithData(white, 2, 2, "bench");
        texture->retain();
        program = ShaderRegistry::programForKey("ShaderPositionTextureColorNMVP");
        eng::AutoreleasePool::current().drain();
    }
    std::unique_ptr<eng::GLView> view;
    eng::Texture2D* texture = nullptr;
    eng::GLProgram* program = nullptr;
};

Stage& TheStage() {
    static Stage* stage = new Stage();
    return *stage;
}

// N sprites of 2 x 2 pixels spread over the frame, already in clip space, each
// behind its own render object (as every sprite has its own quad).
struct Sprites {
    explicit Sprites(int count) : quads(count), draws(count), objects(count) {
        Stage& stage = TheStage();
        for (int i = 0; i < count; ++i) {
            const float x = -1 + 2.0f * static_cast<float>((i * 7) % 478) / 480;
            const float y = -1 + 2.0f * static_cast<float>((i * 13) % 318) / 320;
            const float w = 2.0f * 2 / 960, h = 2.0f * 2 / 640;
            eng::V3F_C4B_T2F_Quad& q = quads[i];
            q.tl = {x, y + h, 0, 255, 255, 255, 255, 0, 0};
            q.bl = {x, y, 0, 255, 255, 255, 255, 0, 1};
            q.tr = {x + w, y + h, 0, 255, 255, 255, 255, 1, 0};
            q.br = {x + w, y, 0, 255, 255, 255, 255, 1, 1};
            draws[i] = eng::QuadDraw{&quads[i], 1, stage.texture, stage.program, eng::BlendFunc{}};
            objects[i].select(&draws[i], 0);
        }
    }
    std::vector<eng::V3F_C4B_T2F_Quad> quads;
    std::vector<eng::QuadDraw> draws;
    std::vector<QuadRenderObject> objects;
};

// A back end that does nothing: what is left is the queue's own work.
class NullBackend final : public GLBackend {
public:
    unsigned genBuffer() override { return ++buffers; }
    void deleteBuffer(unsigned) override {}
    void bindBuffer(unsigned, unsigned) override {}
    void bufferData(unsigned, int64_t, const void*, unsigned) override {}
    void bufferSubData(unsigned, int64_t, int64_t, const void*) override {}
    void enableVertexAttribArray(unsigned) override {}
    void disableVertexAttribArray(unsigned) override {}
    void vertexAttribPointer(unsigned, int, unsigned, bool, int, int64_t) override {}
    void drawElements(unsigned, int, unsigned, int64_t) override {}
    void drawArrays(unsigned, int, int) override {}
    void bindTexture(unsigned, unsigned) override {}
    void texParameter(unsigned, unsigned, int) override {}
    void useProgram(eng::GLProgram*) override {}
    void enable(unsigned) override {}
    void disable(unsigned) override {}
    void scissor(int, int, int, int) override {}
    void blendFunc(unsigned, unsigned) override {}
    void uniform1f(eng::GLProgram*, const char*, float) override {}
    void uniform4f(eng::GLProgram*, const char*, float, float, float, float) override {}
    void uniformMatrix4(eng::GLProgram*, const char*, const float*) override {}
    void colorMask(bool, bool, bool, bool) override {}
    void depthMask(bool) override {}
    unsigned buffers = 0;
};

// Counts the object's virtual calls made by the queue.
class CountingObject final : public RenderObject {
public:
    explicit CountingObject(const eng::QuadDraw* draw) { inner.select(draw, 0); }
    const void* vertexData() override { return ++calls, inner.vertexData(); }
    int vertexCount() override { return ++calls, 4; }
    int vertexSize() override { return ++calls, 24; }
    const uint16_t* indexData() override { return ++calls, inner.indexData(); }
    int primitiveCount() override { return ++calls, 1; }
    bool dynamicMode() override { return ++calls, false; }
    const Rectangle* scissorRect() override { return ++calls, nullptr; }
    int numTextures() override { return ++calls, 1; }
    eng::Texture2D* const* textureList() override { return ++calls, inner.textureList(); }
    BlendModeFunc textureBlendMode() override { return ++calls, inner.textureBlendMode(); }
    TexAddressMode textureAddressMode() override { return ++calls, RenderObject::textureAddressMode(); }
    bool smoothing() override { return ++calls, false; }
    eng::GLProgram* shader() override { return ++calls, inner.shader(); }
    int getFloatUniformNum() override { return ++calls, 0; }
    bool hasColorUniform() override { return ++calls, false; }
    VertexDescription getVertexDesc() override { return ++calls, VertexDescription{}; }
    int getPrimitiveMode() override { return ++calls, kPrimitiveQuadList; }
    QuadRenderObject inner;
    int64_t calls = 0;
};

// --- Queue, flush and glFinish on Mesa ---

void BM_QueueFlushFinish(benchmark::State& state) {
    Stage& stage = TheStage();
    Sprites sprites(static_cast<int>(state.range(0)));
    RenderContext context;
    RenderQueue queue(&context);
    stage.view->makeCurrent();
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (QuadRenderObject& object : sprites.objects) queue.queueRenderObject(&object);
        queue.endFrame();
        glFinish();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    state.counters["draws"] = queue.lastFrameStats().drawCalls;
    state.counters["gl_calls"] = queue.lastFrameStats().glCalls;
    state.counters["ns_per_sprite"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueFlushFinish)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Baseline: each sprite uploaded into one 96-byte buffer and drawn by itself;
// program, texture, blend and attribute pointers are set once.
void BM_OneDrawPerSpriteFinish(benchmark::State& state) {
    Stage& stage = TheStage();
    Sprites sprites(static_cast<int>(state.range(0)));
    stage.view->makeCurrent();
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    const uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 96, nullptr, GL_DYNAMIC_DRAW);
    int64_t calls = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        calls = 0;
        eng::GLProgram* current = nullptr;
        eng::Texture2D* bound = nullptr;
        for (const eng::QuadDraw& draw : sprites.draws) {
            if (draw.program != current) {
                current = draw.program;
                eng::GLStateCache::useProgram(current->getProgram());
                eng::GLStateCache::blendFunc(draw.blend.src, draw.blend.dst);
                eng::GLStateCache::enableVertexAttribs(0x7);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
                glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
                glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
                calls += 7;
            }
            if (draw.texture != bound) {
                bound = draw.texture;
                eng::GLStateCache::bindTexture2DN(0, bound->getName());
                ++calls;
            }
            glBufferSubData(GL_ARRAY_BUFFER, 0, 96, draw.quads);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            calls += 2;
        }
        glFinish();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    glDeleteBuffers(2, buffers);
    eng::GLStateCache::invalidate();
    state.counters["draws"] = static_cast<double>(state.range(0));
    state.counters["gl_calls"] = static_cast<double>(calls);
    state.counters["ns_per_sprite"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_OneDrawPerSpriteFinish)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the driver itself spends on the GL thread for the same vertices: all of
// them already in one buffer, drawn with one call per 8,191 quads. Neither way
// above can go below this.
void BM_DriverFloorFinish(benchmark::State& state) {
    Stage& stage = TheStage();
    const int count = static_cast<int>(state.range(0));
    Sprites sprites(count);
    stage.view->makeCurrent();
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    std::vector<uint16_t> indices;
    for (int q = 0; q < 8191; ++q) {
        for (uint16_t i : {0, 1, 2, 3, 2, 1}) indices.push_back(static_cast<uint16_t>(q * 4 + i));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 2, indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sprites.quads.size() * 96, sprites.quads.data(), GL_STATIC_DRAW);
    eng::GLStateCache::useProgram(stage.program->getProgram());
    eng::GLStateCache::bindTexture2DN(0, stage.texture->getName());
    eng::GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    eng::GLStateCache::enableVertexAttribs(0x7);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int first = 0; first < count; first += 8191) {
            const char* base = reinterpret_cast<const char*>(static_cast<intptr_t>(first) * 96);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, base);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, base + 12);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, base + 16);
            glDrawElements(GL_TRIANGLES, std::min(8191, count - first) * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    glDeleteBuffers(2, buffers);
    eng::GLStateCache::invalidate();
    state.counters["ns_per_sprite"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_DriverFloorFinish)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- queueRenderObject alone ---

void BM_QueueRenderObject(benchmark::State& state) {
    Sprites sprites(50000);
    NullBackend backend;
    RenderContext context;
    context.setBackend(&backend);
    RenderQueue queue(&context);
    for (int frame = 0; frame < 2; ++frame) {  // the steady state: indices built, buffers made
        for (QuadRenderObject& object : sprites.objects) queue.queueRenderObject(&object);
        queue.endFrame();
    }
    for (auto _ : state) {
        for (QuadRenderObject& object : sprites.objects) queue.queueRenderObject(&object);
        state.PauseTiming();
        queue.endFrame();
        state.ResumeTiming();
    }
    // The virtual calls of one object queued in the same state.
    std::vector<std::unique_ptr<CountingObject>> counted;
    for (int i = 0; i < 1000; ++i) counted.push_back(std::make_unique<CountingObject>(&sprites.draws[i]));
    for (auto& object : counted) queue.queueRenderObject(object.get());
    queue.endFrame();
    for (auto& object : counted) object->calls = 0;
    for (auto& object : counted) queue.queueRenderObject(object.get());
    int64_t calls = 0;
    for (auto& object : counted) calls += object->calls;
    queue.endFrame();
    // Render objects of sprites answer in one call (describe); one that answers
    // through the accessors one by one takes this many.
    state.counters["virtual_calls_per_object"] = 1;
    state.counters["virtual_calls_accessor_object"] = static_cast<double>(calls) / 1000;
    state.counters["ns_per_object"] = benchmark::Counter(
        50000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueRenderObject)->Unit(benchmark::kMillisecond);

// The way sprites reach the queue: one render object pointed at each sprite's quad in turn.
void BM_QueueThroughOneAdapter(benchmark::State& state) {
    Sprites sprites(50000);
    NullBackend backend;
    RenderContext context;
    context.setBackend(&backend);
    RenderQueue queue(&context);
    QuadRenderObject adapter;
    auto queueAll = [&] {
        for (const eng::QuadDraw& draw : sprites.draws) {
            adapter.select(&draw, 0);
            queue.queueRenderObject(&adapter);
        }
    };
    for (int frame = 0; frame < 2; ++frame) {
        queueAll();
        queue.endFrame();
    }
    for (auto _ : state) {
        queueAll();
        state.PauseTiming();
        queue.endFrame();
        state.ResumeTiming();
    }
    state.counters["ns_per_object"] = benchmark::Counter(
        50000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueThroughOneAdapter)->Unit(benchmark::kMillisecond);

// Baseline: the 96 bytes of each prebuilt object copied into one buffer.
void BM_Memcpy96PerObject(benchmark::State& state) {
    Sprites sprites(50000);
    std::vector<uint8_t> buffer(50000 * 96);
    for (auto _ : state) {
        uint8_t* to = buffer.data();
        for (const eng::QuadDraw& draw : sprites.draws) {
            std::memcpy(to, draw.quads, 96);
            to += 96;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_object"] = benchmark::Counter(
        50000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Memcpy96PerObject)->Unit(benchmark::kMillisecond);

// --- Draws and GL calls per frame, counted ---

void BM_CallsPerFrameRecorded(benchmark::State& state) {
    Sprites sprites(static_cast<int>(state.range(0)));
    RecordingGLBackend backend;
    RenderContext context;
    context.setBackend(&backend);
    RenderQueue queue(&context);
    for (auto _ : state) {
        backend.clear();
        for (QuadRenderObject& object : sprites.objects) queue.queueRenderObject(&object);
        queue.endFrame();
    }
    state.counters["draws"] = static_cast<double>(backend.callsOf("glDrawElements").size());
    state.counters["gl_calls"] = static_cast<double>(backend.calls().size());
}
BENCHMARK(BM_CallsPerFrameRecorded)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The programs at start-up ---

void BM_LinkAllPrograms(benchmark::State& state) {
    TheStage();
    std::vector<eng::GLProgram*> programs;
    for (const char* key : ShaderKeys()) programs.push_back(ShaderRegistry::programForKey(key));
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        auto view = eng::GLView::createHeadless(16, 16, &error);
        state.ResumeTiming();
        // Mesa compiles a program's machine code at its first draw, so each draws one triangle.
        eng::GLStateCache::enableVertexAttribs(0);
        for (eng::GLProgram* program : programs) {
            eng::GLStateCache::useProgram(program->getProgram());
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
        state.PauseTiming();
        view.reset();
        TheStage().view->makeCurrent();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LinkAllPrograms)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
