// Batching, clipping and wrap modes of the render queue, counted by the
// recording GL back end (textures and programs are real, drawing is not).
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "eng/GLProgram.h"
#include "render/RecordingGLBackend.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"

namespace rendertest {
namespace {

// Fixture whose queue has a context of its own with a recording back end, so tests look at GL
// calls instead of pixels. They build objects with Make, hand them over with Queue, and read the
// record after flushTasks or endFrame.
class RenderQueueTest : public GLTest {
public:
    void SetUp() override {
        GLTest::SetUp();
        context.setBackend(&gl);
        a = SolidTexture(2, 2, {255, 0, 0, 255}, "a.png");
        b = SolidTexture(2, 2, {0, 255, 0, 255}, "b.png");
        sprite = ShaderRegistry::programForKey("ShaderPositionTextureColorNMVP");
        additive = ShaderRegistry::programForKey("ShaderParticleAddBlend");
    }

    // A null program means the default one, so an object without a shader needs setShader(nullptr)
    // afterwards. The fixture owns the object and the queue gets a plain pointer, which stays
    // valid while the vector grows because each object has its own allocation.
    TestObject* Make(eng::Texture2D* texture, int quads = 1, eng::GLProgram* program = nullptr) {
        objects.push_back(std::make_unique<TestObject>(texture, program ? program : sprite, quads));
        return objects.back().get();
    }
    void Queue(RenderObject* object) { queue.queueRenderObject(object); }
    // Index counts of the draws recorded so far.
    std::vector<int64_t> Draws() const {
        std::vector<int64_t> counts;
        // glDrawElements takes mode, count, type and offset, so args[1] is the index count: 6 for
        // one quad drawn as triangles.
        for (const GLCall& call : gl.callsOf("glDrawElements")) counts.push_back(call.args[1]);
        return counts;
    }
    std::vector<std::vector<int64_t>> Scissors() const {
        std::vector<std::vector<int64_t>> boxes;
        for (const GLCall& call : gl.callsOf("glScissor")) boxes.push_back(call.args);
        return boxes;
    }

    RecordingGLBackend gl;
    RenderContext context;
    // Declared after gl and context, the queue is destroyed before them, so the context it points
    // to is still there.
    RenderQueue queue{&context};
    eng::Texture2D* a = nullptr;
    eng::Texture2D* b = nullptr;
    eng::GLProgram* sprite = nullptr;
    eng::GLProgram* additive = nullptr;
    std::vector<std::unique_ptr<TestObject>> objects;
};

TEST_F(RenderQueueTest, ConsecutiveEqualObjectsMergeAndAnyDifferenceSplits) {
    struct Run {
        const char* what;
        std::function<void(RenderQueueTest&)> queueing;
        std::vector<int64_t> draws;
    };
    // Merged quads add up at 6 indices each: 50 objects, a different one and 49 more give 300, 6
    // and 294, because the equal runs on either side are not joined across the one between.
    const std::vector<Run> runs = {
        {"100 of one texture", [](RenderQueueTest& t) { for (int i = 0; i < 100; ++i) t.Queue(t.Make(t.a)); }, {600}},
        {"another texture between",
         [](RenderQueueTest& t) {
             for (int i = 0; i < 50; ++i) t.Queue(t.Make(t.a));
             t.Queue(t.Make(t.b));
             for (int i = 0; i < 49; ++i) t.Queue(t.Make(t.a));
         },
         {300, 6, 294}},
        {"a blend change",
         [](RenderQueueTest& t) {
             t.Queue(t.Make(t.a));
             TestObject* additiveBlend = t.Make(t.a);
             additiveBlend->setTextureBlendMode({GL_SRC_ALPHA, GL_ONE});
             t.Queue(additiveBlend);
             t.Queue(t.Make(t.a));
         },
         {6, 6, 6}},
        {"a shader change",
         [](RenderQueueTest& t) {
             t.Queue(t.Make(t.a));
             t.Queue(t.Make(t.a, 1, ShaderRegistry::programForKey("ShaderPositionGray")));
         },
         {6, 6}},
        {"a float uniform never merges",
         [](RenderQueueTest& t) {
             t.Queue(t.Make(t.a));
             TestObject* uniform = t.Make(t.a);
             // A uniform holds for a whole draw, so an object with its own value cannot share a
             // draw with its neighbours.
             uniform->floatCount = 1;
             uniform->floatKey = "CC_mansual_alpha";
             t.Queue(uniform);
             t.Queue(t.Make(t.a));
         },
         {6, 6, 6}},
        {"strips start their own draw",
         [](RenderQueueTest& t) {
             for (int i = 0; i < 2; ++i) {
                 TestObject* strip = t.Make(t.a);
                 strip->setPrimitiveMode(kPrimitiveTriangleStrip);
                 // Two triangles in a strip take 2 + 2 = 4 indices. Joining two strips end to end
                 // would add triangles between them, so even equal ones stay apart.
                 strip->primitives = 2;
                 t.Queue(strip);
             }
         },
         {4, 4}},
        {"fans too",
         [](RenderQueueTest& t) {
             for (int i = 0; i < 2; ++i) {
                 TestObject* fan = t.Make(t.a);
                 fan->setPrimitiveMode(kPrimitiveTriangleFan);
                 fan->primitives = 2;
                 t.Queue(fan);
             }
         },
         {4, 4}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        gl.clear();
        run.queueing(*this);
        queue.flushTasks();
        EXPECT_EQ(Draws(), run.draws);
    }
}

TEST_F(RenderQueueTest, ThousandSpritesOfTwoTexturesInTwoRunsAreTwoDrawsAndAlternatingOnesAThousand) {
    for (int i = 0; i < 1000; ++i) Queue(Make(i < 500 ? a : b));
    queue.endFrame();
    EXPECT_EQ(Draws(), (std::vector<int64_t>{3000, 3000}));
    EXPECT_EQ(queue.lastFrameStats().drawCalls, 2);
    EXPECT_EQ(queue.lastFrameStats().objects, 1000);
    EXPECT_EQ(queue.lastFrameStats().primitives, 1000);

    gl.clear();
    // Odd i picks from the second half of the objects: i = 0, 1, 2, 3 gives indices 0, 500, 1,
    // 501, so no two neighbours share a texture and none can merge.
    for (int i = 0; i < 1000; ++i) Queue(objects[(i % 2) * 500 + i / 2].get());  // A, B, A, B ...
    queue.endFrame();
    EXPECT_EQ(Draws().size(), 1000u);
    // The textures alternate in queue order: the queue never reorders.
    std::vector<GLCall> binds = gl.callsOf("glBindTexture");
    ASSERT_GE(binds.size(), 4u);
    EXPECT_EQ(binds[1].args[1], a->getName());
    EXPECT_EQ(binds[2].args[1], b->getName());
    EXPECT_EQ(binds[3].args[1], a->getName());
}

TEST_F(RenderQueueTest, SpritesPastOneBufferFlushTheEarlierWorkFirst) {
    // 8,191 quads fill 32,764 of a group's 32,767 vertices; the next one flushes them.
    for (int i = 0; i < 8191; ++i) Queue(Make(a));
    EXPECT_TRUE(Draws().empty());
    // Queueing this one draws the 8,191 before it with no flush asked for, since 4 more vertices
    // would make 32,768. The new object itself waits and joins the 1,808 that follow in a second
    // draw of 1,809.
    Queue(Make(a));
    EXPECT_EQ(Draws(), (std::vector<int64_t>{8191 * 6}));
    for (int i = 0; i < 1808; ++i) Queue(Make(a));
    queue.endFrame();
    EXPECT_EQ(Draws(), (std::vector<int64_t>{8191 * 6, 1809 * 6}));

    gl.clear();
    // The 10,000 objects are queued five times over, so one object may appear in a frame more than
    // once. 50,000 quads fill six groups of 8,191, 49,146 in all, and leave 854 for the seventh
    // draw.
    for (int i = 0; i < 50000; ++i) Queue(objects[i % objects.size()].get());
    queue.endFrame();
    EXPECT_EQ(Draws().size(), 7u);
    EXPECT_EQ(Draws().back(), (50000 - 6 * 8191) * 6);
    EXPECT_EQ(queue.lastFrameStats().drawCalls, 7);
}

TEST_F(RenderQueueTest, AnIdenticalSecondFrameUploadsNoIndexData) {
    for (int i = 0; i < 300; ++i) Queue(Make(i < 150 ? a : b));
    queue.endFrame();
    // Indices take 2 bytes and vertices 24, so 300 quads upload 3,600 bytes of indices and 28,800
    // of vertices.
    EXPECT_EQ(gl.uploadedBytes(GL_ELEMENT_ARRAY_BUFFER), 300 * 6 * 2);
    const int64_t vertexBytes = gl.uploadedBytes(GL_ARRAY_BUFFER);
    EXPECT_EQ(vertexBytes, 300 * 4 * 24);

    gl.clear();
    for (auto& object : objects) Queue(object.get());
    queue.endFrame();
    // The same objects in the same order need the same indices, so those already in the buffer are
    // kept. Vertices are uploaded again in full.
    EXPECT_EQ(gl.uploadedBytes(GL_ELEMENT_ARRAY_BUFFER), 0);
    EXPECT_EQ(gl.uploadedBytes(GL_ARRAY_BUFFER), vertexBytes);
    EXPECT_EQ(Draws(), (std::vector<int64_t>{900, 900}));

    // More objects than before: the new ones' indices are built and uploaded.
    gl.clear();
    for (auto& object : objects) Queue(object.get());
    Queue(Make(b));
    queue.endFrame();
    // One added quad uploads the whole index run again, 3,612 bytes, not just its own 12.
    EXPECT_EQ(gl.uploadedBytes(GL_ELEMENT_ARRAY_BUFFER), 301 * 6 * 2);
}

// The two buffers agree in texture, program and blend mode and differ in the uniform's value.
// Merged, all 40 quads would be drawn with one ratio.
TEST_F(RenderQueueTest, TwoAdditiveParticleBuffersDrawApartEachWithItsOwnPowerRatio) {
    for (float ratio : {0.25f, 0.75f}) {
        TestObject* buffer = Make(a, 20, additive);
        buffer->setDynamic(true);
        buffer->setTextureBlendMode({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
        buffer->floatCount = 1;
        buffer->floatKey = "CC_mansual_alpha";
        buffer->floatValue = ratio;
        Queue(buffer);
    }
    queue.flushTasks();
    EXPECT_EQ(Draws(), (std::vector<int64_t>{120, 120}));
    std::vector<float> ratiosBeforeDraws;
    for (const GLCall& call : gl.calls()) {
        if (call.op == "glUniform1f" && call.name == "CC_mansual_alpha") ratiosBeforeDraws.push_back(call.floats[0]);
        // The -1 marks a draw, so the list shows that each ratio is set before its own draw, not
        // merely that both were set. Both ratios are exact in binary, so they can be compared for
        // equality.
        if (call.op == "glDrawElements") ratiosBeforeDraws.push_back(-1);
    }
    EXPECT_EQ(ratiosBeforeDraws, (std::vector<float>{0.25f, -1, 0.75f, -1}));
}

TEST_F(RenderQueueTest, AnObjectBeyondOneBufferIsRefusedAndTheRestStillDraws) {
    struct TooLarge {
        int vertices, primitives, indices;
    };
    // Each case is too large in one measure alone: 32,768 vertices is one more than a group holds,
    // with just 6 indices, while 10,923 primitives need 65,538 indices with just 4 vertices.
    for (const TooLarge& size : {TooLarge{32768, 1, 6}, TooLarge{4, 10923, 65538}}) {
        LogCapture log;
        gl.clear();
        Queue(Make(a));
        TestObject* huge = Make(a);
        huge->setDynamic(true);
        huge->vertices = size.vertices;
        huge->primitives = size.primitives;
        huge->data.assign(static_cast<size_t>(size.vertices) * 24, 0);
        Queue(huge);
        Queue(Make(b));
        queue.flushTasks();
        EXPECT_EQ(Draws(), (std::vector<int64_t>{6, 6}));
        const auto lines = log.Lines("Error", "do not fit one buffer");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(std::to_string(size.vertices) + " vertices"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(std::to_string(size.indices) + " indices"), std::string::npos) << lines[0];
    }
}

TEST_F(RenderQueueTest, ObjectsThatCannotBeDrawnAreNotQueued) {
    LogCapture log;
    auto noTexture = [&] { return Make(nullptr); };
    // These become, in order, an object without a texture, one without a shader, one without quads
    // and one without vertices; the second and fourth are finished by the lines below.
    std::vector<TestObject*> rejected = {noTexture(), Make(a, 1, nullptr), Make(a, 0), Make(a)};
    rejected[1]->setShader(nullptr);
    rejected[3]->vertices = 0;
    for (int size : {0, 22, 128}) {
        TestObject* odd = Make(a);
        odd->size = size;
        rejected.push_back(odd);
    }
    for (TestObject* object : rejected) Queue(object);
    queue.endFrame();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(queue.lastFrameStats().objects, 0);
    // Seven objects are turned away, but this message belongs to the three with an odd vertex
    // size.
    EXPECT_EQ(log.Lines("Error", "vertex size").size(), 3u);
}

class ScissorTest : public RenderQueueTest {
public:
    void SetUp() override {
        RenderQueueTest::SetUp();
        // A 1280 x 720 frame over a 960 x 640 design size, filled: scale 4/3, the
        // design area 853 high and centred, so 66 pixels of it below the frame.
        context.setDesignMapping(4.f / 3, 4.f / 3, Rectangle{0, -66, 1280, 853}, 1);
    }
    // The nested test takes its expected boxes from the same mapping the queue uses, so it checks
    // which rectangle was applied; the mapping itself is pinned to plain numbers in
    // DesignPointsMapToFramePixels.
    std::vector<int64_t> Box(float x, float y, float w, float h) const {
        int box[4];
        context.scissorBox(Rectangle{x, y, w, h}, box);
        return {box[0], box[1], box[2], box[3]};
    }
};

TEST_F(ScissorTest, DesignPointsMapToFramePixels) {
    // A box may start below the frame: the lower edge of the design area stays at -66 and is not
    // cut to 0.
    EXPECT_EQ(Box(0, 0, 960, 640), (std::vector<int64_t>{0, -66, 1280, 853}));
    EXPECT_EQ(Box(300, 150, 300, 300), (std::vector<int64_t>{400, 134, 400, 400}));
}

TEST_F(ScissorTest, NestedClipsSurviveTheInnerClippersFlush) {
    const Rectangle outer{100, 100, 400, 300}, inner{300, 50, 400, 200};
    queue.pushScissorRect(outer);
    Queue(Make(a));
    queue.pushScissorRect(inner);  // partly outside the outer one
    // An object keeps the clip in force when it was queued, so the pop before the flush does not
    // widen it. Here that is the overlap, x 300 to 500 and y 100 to 250.
    Queue(Make(b));
    queue.popScissorRect();
    queue.flushTasks();  // as a clipper does on its way out
    Queue(Make(a));
    queue.popScissorRect();
    Queue(Make(b));
    queue.flushTasks();
    EXPECT_FALSE(queue.isUsingScissorRect());
    EXPECT_EQ(Draws(), (std::vector<int64_t>{6, 6, 6, 6}));
    // outer, outer cut to the inner's (300, 100, 200, 150), outer again after the flush.
    EXPECT_EQ(Scissors(), (std::vector<std::vector<int64_t>>{Box(100, 100, 400, 300), Box(300, 100, 200, 150),
                                                            Box(100, 100, 400, 300)}));
    // The last object was queued after the last pop: it draws unclipped.
    const std::vector<GLCall>& calls = gl.calls();
    size_t lastScissorOff = 0, lastDraw = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == "glDisable" && calls[i].args[0] == GL_SCISSOR_TEST) lastScissorOff = i;
        if (calls[i].op == "glDrawElements") lastDraw = i;
    }
    EXPECT_LT(lastScissorOff, lastDraw);
}

// A clip of no area must hide what is queued under it and not be taken for the absence of a clip.
// Touching at an edge counts as empty: x 0 to 100 and x 100 to 150 share a width of 0.
TEST_F(ScissorTest, EmptyClipsDrawNothing) {
    struct Clip {
        const char* what;
        std::vector<Rectangle> pushes;
    };
    const std::vector<Clip> clips = {
        {"a rectangle disjoint from the one below", {{0, 0, 100, 100}, {200, 200, 50, 50}}},
        {"a rectangle touching the one below only at its edge", {{0, 0, 100, 100}, {100, 0, 50, 50}}},
        {"a zero-size rectangle on an empty stack", {{10, 10, 0, 0}}},
        {"any rectangle inside an empty clip", {{10, 10, 0, 50}, {0, 0, 960, 640}}},
    };
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.what);
        gl.clear();
        for (const Rectangle& r : clip.pushes) queue.pushScissorRect(r);
        Queue(Make(a));
        // The pops come before the flush, so by then the stack is empty and the object has to be
        // dropped for the clip it was queued under.
        for (size_t i = 0; i < clip.pushes.size(); ++i) queue.popScissorRect();
        queue.flushTasks();
        EXPECT_TRUE(Draws().empty());
    }
    // An object's own rectangle of zero width is no clip either.
    gl.clear();
    TestObject* own = Make(a);
    own->hasClip = true;
    own->clip = Rectangle{10, 10, 0, 30};
    Queue(own);
    queue.flushTasks();
    EXPECT_TRUE(Draws().empty());
}

// Of the three pops, the first and the last find nothing to take. The first must leave the stack
// as it was, or the push and pop after it would not balance.
TEST_F(ScissorTest, APopOnAnEmptyStackIsALoggedNoOp) {
    LogCapture log;
    queue.popScissorRect();
    queue.pushScissorRect(Rectangle{0, 0, 50, 50});
    queue.popScissorRect();
    queue.popScissorRect();
    EXPECT_FALSE(queue.isUsingScissorRect());
    EXPECT_EQ(log.Lines("Error", "scissor stack is empty").size(), 2u);
}

TEST_F(RenderQueueTest, WrapModesAreSetPerTextureWhereTheyDiffer) {
    const TexAddressMode repeat{GL_REPEAT, GL_REPEAT};
    auto wrapCalls = [&] {
        std::vector<std::vector<int64_t>> found;
        // In the record the first value is the texture unit: textures drawn one after the other
        // both use unit 0.
        for (const GLCall& call : gl.callsOf("glTexParameteri")) found.push_back(call.args);
        return found;
    };
    // Two textures of the same mode in a row: each gets it (GL keeps it per texture).
    TestObject* first = Make(a);
    TestObject* second = Make(b);
    first->setTextureAddressMode(repeat);
    second->setTextureAddressMode(repeat);
    Queue(first);
    Queue(second);
    queue.flushTasks();
    const std::vector<std::vector<int64_t>> both = {{0, GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                    {0, GL_TEXTURE_WRAP_T, GL_REPEAT},
                                                    {0, GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                    {0, GL_TEXTURE_WRAP_T, GL_REPEAT}};
    EXPECT_EQ(wrapCalls(), both);
    // The texture remembers the mode last applied to it, which lets later frames skip calls that
    // would change nothing.
    EXPECT_EQ(a->appliedAddress(), repeat);
    EXPECT_EQ(b->appliedAddress(), repeat);

    // Nothing changes in the next frame; a clamped object sets its texture back.
    gl.clear();
    Queue(first);
    // The new object on b has the default mode, clamping, so b is set back, while a is still
    // repeating and gets no call.
    Queue(Make(b));
    queue.flushTasks();
    EXPECT_EQ(wrapCalls(), (std::vector<std::vector<int64_t>>{{0, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                              {0, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}));

    // A task of two textures sets the wrap of each unit.
    gl.clear();
    eng::Texture2D* c = SolidTexture(4, 4, {0, 0, 255, 255}, "c.png");
    eng::Texture2D* d = SolidTexture(4, 4, {0, 0, 255, 255}, "d.png");
    TestObject* pair = Make(c, 1, ShaderRegistry::programForKey("ShaderSpriteMaskBlender"));
    pair->setTexture(1, d, Rectangle{});
    pair->setTextureAddressMode(repeat);
    Queue(pair);
    queue.flushTasks();
    EXPECT_EQ(wrapCalls(), (std::vector<std::vector<int64_t>>{{0, GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                              {0, GL_TEXTURE_WRAP_T, GL_REPEAT},
                                                              {1, GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                              {1, GL_TEXTURE_WRAP_T, GL_REPEAT}}));
}

// GL ES 2 does not allow repeat on a texture whose width, here 3, is not a power of two. The
// object is drawn clamped all the same: three frames give three draws and one log line, with no
// wrap call because the texture is clamped already.
TEST_F(RenderQueueTest, RepeatOnATextureThatIsNotAPowerOfTwoIsRefusedOnce) {
    LogCapture log;
    eng::Texture2D* odd = SolidTexture(3, 4, {0, 0, 255, 255}, "odd_sized.png");
    TestObject* object = Make(odd);
    object->setTextureAddressMode({GL_REPEAT, GL_CLAMP_TO_EDGE});
    for (int frame = 0; frame < 3; ++frame) {
        Queue(object);
        queue.endFrame();
    }
    EXPECT_TRUE(gl.callsOf("glTexParameteri").empty());
    EXPECT_EQ(odd->appliedAddress(), (TexAddressMode{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}));
    const auto lines = log.Lines("Error", "odd_sized.png");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("3x4"), std::string::npos);
    EXPECT_EQ(Draws().size(), 3u);
}

TEST_F(RenderQueueTest, StatisticsCountTheWholeFrame) {
    for (int i = 0; i < 10; ++i) Queue(Make(i < 5 ? a : b));
    queue.flushTasks();  // a mid-frame flush counts in the same frame
    for (int i = 0; i < 4; ++i) Queue(Make(a));
    // Objects are counted when they are queued, so the last four are in the total before they are
    // drawn.
    EXPECT_EQ(queue.frameStats().objects, 14);
    queue.endFrame();
    const RenderStats& stats = queue.lastFrameStats();
    EXPECT_EQ(stats.objects, 14);
    // Five of a and five of b make two tasks, and the four of a queued after the flush make the
    // third.
    EXPECT_EQ(stats.tasks, 3);
    EXPECT_EQ(stats.drawCalls, 3);
    EXPECT_EQ(stats.primitives, 14);
    // The record has not been cleared in this test, so the count has to match every call since
    // set-up.
    EXPECT_EQ(stats.glCalls, static_cast<int>(gl.calls().size()));
    EXPECT_EQ(queue.frameStats().objects, 0);
}

TEST_F(RenderQueueTest, LostBuffersAreMadeAndFilledAgain) {
    for (int i = 0; i < 10; ++i) Queue(Make(a));
    queue.endFrame();
    EXPECT_EQ(gl.callsOf("glGenBuffers").size(), 2u);

    gl.clear();
    queue.invalidateResources();
    for (auto& object : objects) Queue(object.get());
    queue.endFrame();
    EXPECT_EQ(gl.callsOf("glGenBuffers").size(), 2u);
    // The objects are those of the frame before, so without the invalidation no indices would be
    // uploaded. The 120 bytes show that the queue no longer relies on the old buffer's contents.
    EXPECT_EQ(gl.uploadedBytes(GL_ELEMENT_ARRAY_BUFFER), 10 * 6 * 2);
    EXPECT_EQ(Draws(), (std::vector<int64_t>{60}));

    // Another context: what was pending is dropped, buffers are made anew in it.
    RecordingGLBackend other;
    RenderContext otherContext;
    otherContext.setBackend(&other);
    Queue(objects[0].get());
    queue.setRenderContext(&otherContext);
    queue.flushTasks();
    EXPECT_TRUE(other.callsOf("glDrawElements").empty());
    // The old buffers are deleted through the back end they were made in, because their names mean
    // nothing in the other context.
    EXPECT_EQ(gl.callsOf("glDeleteBuffers").size(), 2u);
    Queue(objects[0].get());
    queue.flushTasks();
    EXPECT_EQ(other.callsOf("glGenBuffers").size(), 2u);
    EXPECT_EQ(other.callsOf("glDrawElements").size(), 1u);
}

}  // namespace
}  // namespace rendertest
