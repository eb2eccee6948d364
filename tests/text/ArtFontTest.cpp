// Art-font labels, their batches and floating special-font texts over packed
// sprite fonts served by a fake loader, drawn in a 960 x 640 frame.
#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "diag/Log.h"
#include "eng/BasicActions.h"
#include "eng/FrameDriver.h"
#include "eng/ActionRunner.h"
#include "render/RenderQueue.h"
#include "sprite/sprite_support.h"
#include "text/CCArtFontBatchNode.h"
#include "text/CCLabelArtFont.h"
#include "text/CCSpriteSpecialFont.h"

namespace texttest {
namespace {

using spritetest::Bytes;
using spritetest::Png;
using spritetest::TAnim;
using spritetest::TFile;
using spritetest::TFrame;

// Serves a small packed font from memory and checks the pixels and counts that art-font labels,
// their batch and floating texts produce from it. FontFile gives the main glyphs flat colours of
// their own, so a capture shows which glyph landed where. The fixture hands that file to a fake
// loader, and Frame steps loader, decoder, manager and actions in the order the data flows. A test
// builds its nodes, lets FramesUntil run until the font has arrived, then captures a frame and
// compares boxes of pixels. The live object count taken in SetUp is the baseline for the lifetime
// test.
const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// Image 0 (240 x 40): P1 red, P2 green, P3 blue at x = 0, 20, 40 (20 x 20);
// PT yellow 20 x 40 at x = 60; PW white at 80 with its right half transparent;
// P0, P4 ... P9 grey levels from x = 100. Image 1: PX, off the first texture.
Bytes FontFile() {
    const int width = 240, height = 40;
    auto colourAt = [](int x, int y) -> spritetest::Rgba {
        if (x < 60) {
            if (y >= 20) return {0, 0, 0, 0};
            return x < 20 ? spritetest::Rgba{255, 0, 0, 255} : x < 40 ? spritetest::Rgba{0, 255, 0, 255}
                                                                      : spritetest::Rgba{0, 0, 255, 255};
        }
        if (x < 80) return {255, 255, 0, 255};
        if (x < 100) return y < 20 ? spritetest::Rgba{255, 255, 255, static_cast<uint8_t>(x < 90 ? 255 : 0)}
                                   : spritetest::Rgba{0, 0, 0, 0};
        // Each 20-pixel cell has its own level: x = 100 to 119 gives 60, 120 to 139 gives 80, and
        // 220 to 239 gives 60 + 6 * 20 = 180.
        const uint8_t level = static_cast<uint8_t>(60 + ((x - 100) / 20) * 20);
        return y < 20 ? spritetest::Rgba{level, level, level, 255} : spritetest::Rgba{0, 0, 0, 0};
    };
    const Bytes pixels = spritetest::Pixels(width, height, colourAt);
    // Colour and alpha are stored as two PNGs. Each pixel's alpha is spread over the three colour
    // bytes here, so the right half of PW becomes 0, 0, 0 with an opaque fourth byte.
    Bytes alpha(pixels.size());
    for (size_t i = 0; i < pixels.size(); i += 4) alpha[i] = alpha[i + 1] = alpha[i + 2] = pixels[i + 3], alpha[i + 3] = 255;
    TFile file;
    file.images.push_back({Png(pixels, width, height, PNG_FORMAT_RGB), Png(alpha, width, height, PNG_FORMAT_GRAY)});
    file.images.push_back({Png(spritetest::Solid(20, 20, {9, 9, 9, 255}), 20, 20), {}});
    // One animation of one frame per glyph. The left edge is a fraction of the 240-pixel sheet, so
    // P3 is stored as 40 / 240, while width and height stay in pixels. PX can share that division
    // although its image is 20 wide, because its x is 0.
    auto glyph = [&](const std::string& name, int x, int w, int h, uint16_t image = 0) {
        TAnim anim{name, "", 0, 100, 0, 0, {}};
        anim.frames.push_back(TFrame{x / static_cast<float>(width), 0, 0, 0, static_cast<int16_t>(w),
                                     static_cast<int16_t>(h), 0, image});
        file.anims.push_back(anim);
    };
    glyph("P1", 0, 20, 20);
    glyph("P2", 20, 20, 20);
    glyph("P3", 40, 20, 20);
    glyph("PT", 60, 20, 40);
    glyph("PW", 80, 20, 20);
    glyph("P0", 100, 20, 20);
    // P4 lands at 100 + 20 = 120 and P9 at 100 + 120 = 220, the last full cell of the sheet.
    for (int d = 4; d <= 9; ++d) glyph("P" + std::to_string(d), 100 + (d - 3) * 20 > 220 ? 220 : 100 + (d - 3) * 20, 20, 20);
    glyph("PX", 0, 20, 20, 1);
    return spritetest::WriteFile(file);
}

// Owns the clock and the loader whose addresses SetUp installs globally, so TearDown has to clear
// both pointers before the fixture is destroyed.
class ArtFontTest : public TextFrameTest {
protected:
    void SetUp() override {
        TextFrameTest::SetUp();
        eng::Clock::set(&clock_);
        ResObj::SetLoader(&loader_);
        decoder_ = TexDecoder::sharedTexDecoder();
        decoder_->Start();
        manager_ = CCResCspriteManager::sharedCCResCspriteManger();
        files_["/res/font.csprite"] = FontFile();
        // The shared driver is touched and the pool drained before counting, so objects left by
        // this setup belong to the baseline and do not look like leaks later.
        eng::FrameDriver::shared();
        eng::AutoreleasePool::current().drain();
        liveAtStart_ = eng::Ref::liveCount();
    }
    void TearDown() override {
        manager_->DestroyAll();
        eng::AutoreleasePool::current().drain();
        manager_->release();
        decoder_->release();
        eng::AutoreleasePool::current().drain();
        loader_.Pump();
        loader_.DropAll();
        ResObj::SetLoader(nullptr);
        eng::Clock::set(nullptr);
        TextFrameTest::TearDown();
    }
    // Answers each request that still has a listener. A path that is not in files_, such as
    // /res/other.csprite, completes as not found rather than staying open.
    void Serve() {
        for (auto& r : loader_.requests) {
            if (!r.listener) continue;
            auto found = files_.find(r.path);
            if (found == files_.end()) {
                loader_.Complete(r.id, RES_LOAD_NOT_FOUND);
            } else {
                loader_.Complete(r.id, RES_LOAD_SUCCESS, std::string(found->second.begin(), found->second.end()));
            }
        }
    }
    // One frame of services: the loader, the decoder, the manager, the actions, the pool.
    void Frame(float dt = 0.01f) {
        // The order lets bytes served in this frame reach the decoder and then the manager. The
        // pool is drained last, so a node nobody retains does not outlive the frame; tests
        // therefore retain their root nodes.
        Serve();
        loader_.Pump();
        decoder_->update(0);
        manager_->update(0);
        eng::FrameDriver::shared()->getActionRunner()->update(dt);
        eng::AutoreleasePool::current().drain();
    }
    // Steps with dt 0, so a waiting test gives its actions no time and finds them still at their
    // start. The sleep lets real time pass between frames; after 5000 rounds without success the
    // answer is false.
    template <typename Pred>
    bool FramesUntil(Pred pred) {
        for (int i = 0; i < 5000; ++i) {
            Frame(0);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A font load of its own finished (the label's picture texture is set).
    bool FontLoaded() {
        CCResCsprite* font = static_cast<CCResCsprite*>(manager_->GetByName("/res/font.csprite"));
        return font && font->IsOk() && font->GetFirstTexture2D();
    }
    // The capture box of the scene rectangle x0..x1, y0..y1.
    static Box Scene(int x0, int x1, int y0, int y1) { return Box{x0, 640 - y1, x1, 640 - y0}; }
    static bool All(const std::vector<uint8_t>& frame, Box box, Rgba colour) {
        for (const Rgba& p : Region(frame, box)) {
            if (!rendertest::Near(p, colour)) return false;
        }
        return true;
    }

    eng::ManualClock clock_;
    resobjtest::FakeLoader loader_;
    TexDecoder* decoder_ = nullptr;
    CCResCspriteManager* manager_ = nullptr;
    std::map<std::string, Bytes> files_;
    size_t liveAtStart_ = 0;
};

TEST_F(ArtFontTest, LabelLaysOutGlyphsByAlignType) {
    eng::Scene* scene = eng::Scene::create();
    scene->retain();
    CCLabelArtFont* label = CCLabelArtFont::createWithSpriteFile("/res/font.csprite");
    label->AddContent("123", "P");
    label->SetHorzSpace(2);
    label->setPosition(480, 320);
    scene->addChild(label);
    ASSERT_TRUE(FramesUntil([&] { return label->getFont() != nullptr; }));
    // The space of 2 follows the last glyph too: 3 * (20 + 2) = 66. Centred on 480, the quads
    // start at 480 - 33 = 447, then 469 and 491, which leaves columns 467 and 468 black.
    EXPECT_EQ(label->getContentSize().width, 66);
    EXPECT_EQ(label->getContentSize().height, 20);
    EXPECT_EQ(label->getQuadCount(), 3);
    EXPECT_EQ(label->getQuadPtr()[0].bl.x, -33);
    struct Case {
        int type;
        int top, bottom;  // capture rows
    };
    // The label stands at y = 320, which is also capture row 320. Type 2 puts the 20 rows above
    // that line, type 0 below it, and type 1 ten on each side.
    for (Case c : {Case{2, 300, 319}, Case{0, 320, 339}, Case{1, 310, 329}}) {
        label->SetAlignType(c.type);
        const std::vector<uint8_t> frame = Capture({scene});
        const Box rows{0, c.top, 960, c.bottom + 1};
        EXPECT_TRUE(All(frame, Box{447, rows.y0, 467, rows.y1}, kRed)) << c.type;
        EXPECT_TRUE(All(frame, Box{469, rows.y0, 489, rows.y1}, kGreen)) << c.type;
        EXPECT_TRUE(All(frame, Box{491, rows.y0, 511, rows.y1}, kBlue)) << c.type;
        EXPECT_TRUE(All(frame, Box{467, rows.y0, 469, rows.y1}, kBlack)) << c.type;
        EXPECT_EQ(LitBox(frame, Box{0, 0, 960, 640}).y0, c.top) << c.type;
        EXPECT_EQ(LitBox(frame, Box{0, 0, 960, 640}).y1, c.bottom + 1) << c.type;
    }
    // An out-of-range type does not stick: the getter still reports 1, the value of the last case.
    label->SetAlignType(7);
    EXPECT_EQ(label->GetAlignType(), 1);
    scene->release();
}

TEST_F(ArtFontTest, MissingGlyphsAreSkippedAndColourTints) {
    CCLabelArtFont* label = CCLabelArtFont::createWithSpriteFile("/res/font.csprite");
    label->retain();
    label->AddContent("1q2", "P");  // the font has no "Pq"
    label->AddContent("PX");        // on the second texture
    label->SetHorzSpace(2);
    ASSERT_TRUE(FramesUntil([&] { return label->getFont() != nullptr; }));
    // P1 and P2 remain. The glyphs left out take no width either, so the label is 2 * (20 + 2) =
    // 44 wide.
    EXPECT_EQ(label->getQuadCount(), 2);
    EXPECT_EQ(label->getContentSize().width, 44);

    CCLabelArtFont* white = CCLabelArtFont::createWithSpriteFile("/res/font.csprite");
    white->retain();
    // Without a prefix the whole text is one glyph name, so this adds the single glyph PW.
    white->AddContent("PW");
    white->setPosition(100, 100);
    ASSERT_TRUE(FramesUntil([&] { return white->getFont() != nullptr; }));
    std::vector<uint8_t> frame = Capture({white});
    // Columns 90 .. 109: the left half white, the transparent white half draws nothing.
    EXPECT_TRUE(All(frame, Scene(90, 100, 100, 120), kWhite));
    EXPECT_TRUE(All(frame, Scene(100, 110, 100, 120), kBlack));
    white->setColor({255, 0, 0});
    frame = Capture({white});
    EXPECT_TRUE(All(frame, Scene(90, 100, 100, 120), kRed));
    for (CCLabelArtFont* l : {label, white}) l->release();
}

TEST_F(ArtFontTest, BatchDrawsItsLabelsInOneDrawOnceLoaded) {
    rendertest::LogCapture log;
    CCArtFontBatchNode* batch = CCArtFontBatchNode::createWithSpriteFile("/res/font.csprite");
    batch->retain();
    // Labels made without a sprite file draw with the font of the batch, so nothing of them can
    // show until that font has loaded.
    CCLabelArtFont* first = CCLabelArtFont::create();
    first->AddContent("12", "P");
    first->setPosition(200, 200);
    CCLabelArtFont* second = CCLabelArtFont::create();
    second->AddContent("345", "P");  // 3, then the grey 4 and 5
    second->setPosition(600, 200);
    batch->addChild(first);
    batch->addChild(second);
    std::vector<uint8_t> frame = Capture({batch});
    EXPECT_EQ(LitBox(frame, Box{0, 0, 960, 640}).x1, 0) << "drawn before the font loaded";
    ASSERT_TRUE(FramesUntil([&] { return !batch->isWaiting(); }));
    frame = Capture({batch});
    EXPECT_EQ(RenderQueue::Instance()->lastFrameStats().drawCalls, 1);
    EXPECT_TRUE(All(frame, Scene(180, 200, 200, 220), kRed));
    EXPECT_TRUE(All(frame, Scene(200, 220, 200, 220), kGreen));
    EXPECT_TRUE(All(frame, Scene(570, 590, 200, 220), kBlue));
    // Content is appended to what is there, so the label grows from 40 to 80 pixels and now covers
    // 160 to 240. The batch has to pick up the change without the child being added again.
    first->AddContent("34", "P");
    frame = Capture({batch});
    EXPECT_EQ(batch->quadCount(), 4 + 3);
    EXPECT_TRUE(All(frame, Scene(160, 180, 200, 220), kRed));   // "1234" centred on 200
    EXPECT_TRUE(All(frame, Scene(200, 220, 200, 220), kBlue));
    EXPECT_TRUE(All(frame, Scene(570, 590, 200, 220), kBlue));  // the second still in place
    second->setVisible(false);
    frame = Capture({batch});
    EXPECT_TRUE(All(frame, Scene(570, 630, 200, 220), kBlack));
    EXPECT_TRUE(All(frame, Scene(160, 180, 200, 220), kRed));

    // 500 more labels of four glyphs: still one draw.
    for (int i = 0; i < 500; ++i) {
        CCLabelArtFont* many = CCLabelArtFont::create();
        many->AddContent("1230", "P");
        // Rows climb from y = 300 to 780, so the upper ones leave the frame, and labels 80 wide at
        // steps of 45 overlap. The draw count is what matters here, not the picture.
        many->setPosition(static_cast<float>(i % 20) * 45 + 30, static_cast<float>(i / 20) * 20 + 300);
        batch->addChild(many);
    }
    Capture({batch});
    EXPECT_EQ(RenderQueue::Instance()->lastFrameStats().drawCalls, 1);

    // Anything else joins the tree only and draws as itself; a nil child adds nothing.
    eng::Sprite* other = eng::Sprite::createWithTexture(rendertest::SolidTexture(4, 4, {0, 255, 0, 255}));
    other->setPosition(10, 10);
    const size_t children = batch->getChildren().size();
    batch->addChild(other);
    batch->addChild(nullptr);
    EXPECT_EQ(batch->getChildren().size(), children + 1);
    EXPECT_EQ(batch->labels().size(), 502u);
    frame = Capture({batch});
    EXPECT_EQ(At(frame, 10, 629), kGreen);
    const std::vector<std::string> lines = log.Finish();
    int assertions = 0;
    for (const std::string& line : lines) {
        assertions += line.find("CCSpriteBatchNode only supports CCLabelArtFont as children") != std::string::npos;
        assertions += line.find("child should not be null") != std::string::npos;
    }
    EXPECT_EQ(assertions, 2);
    batch->release();
}

TEST_F(ArtFontTest, SpecialFontCentresItsGlyphsAndRunsItsAction) {
    eng::Scene* scene = eng::Scene::create();
    scene->retain();
    scene->onEnter();
    eng::Node* target = eng::Node::create();
    scene->addChild(target);
    CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
    text->AddContent("123", "P");
    text->RegisterTo(target, "/res/font.csprite", 480, 320, eng::MoveByAction::create(0.5f, 0, 100));
    text->RegisterTo(scene, "/res/other.csprite", 0, 0, nullptr);  // ignored
    ASSERT_TRUE(FramesUntil([&] { return text->IsPlaced(); }));
    EXPECT_EQ(text->getParent(), target);
    ASSERT_EQ(text->placedGlyphs().size(), 3u);
    // Positions are glyph centres. Each glyph takes 20 plus a gap of 10, 90 in all, so the row
    // starts at -45 and the centres fall on -35, -5 and 25. With the text at 480, P1 covers 435 to
    // 455.
    const float xs[] = {-35, -5, 25};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text->placedGlyphs()[i].x, xs[i]);
        EXPECT_EQ(text->placedGlyphs()[i].y, 0);
    }
    std::vector<uint8_t> frame = Capture({scene});
    EXPECT_TRUE(All(frame, Box{435, 310, 455, 330}, kRed));
    EXPECT_TRUE(All(frame, Box{465, 310, 485, 330}, kGreen));
    EXPECT_TRUE(All(frame, Box{495, 310, 515, 330}, kBlue));
    // Fifty frames of 0.01 add up to the action's 0.5 seconds, so the text has risen by the full
    // 100 and rows 310 to 330 become 210 to 230.
    for (int i = 0; i < 50; ++i) Frame(0.01f);
    frame = Capture({scene});
    EXPECT_TRUE(All(frame, Box{435, 210, 455, 230}, kRed));
    scene->onExit();
    scene->release();
}

TEST_F(ArtFontTest, SpecialFontVerticalAlignAndStops) {
    struct Case {
        int align;
        float ys[3];
    };
    eng::Node* target = eng::Node::create();
    target->retain();
    // PT is 40 high and P1 is 20, so there are (40 - 20) / 2 = 10 to shift. Align 0 raises the
    // small glyphs until the tops meet, 2 lowers them until the bottoms meet, and 1 centres them.
    for (Case c : {Case{0, {10, 0, 10}}, Case{2, {-10, 0, -10}}, Case{1, {0, 0, 0}}}) {
        CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
        text->SetVerticalAlign(c.align);
        // Out of range, so the align set just before must stay in force for the offsets below to
        // match.
        text->SetVerticalAlign(5);
        text->AddContent("1T1q2", "P");  // stops at the missing "Pq"
        text->RegisterTo(target, "/res/font.csprite", 480, 320, nullptr);
        ASSERT_TRUE(FramesUntil([&] { return text->IsPlaced(); }));
        // Unlike CCLabelArtFont, which skips a missing glyph and goes on, this text ends there, so
        // P2 is not placed.
        ASSERT_EQ(text->placedGlyphs().size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(text->placedGlyphs()[i].y, c.ys[i]) << c.align << " " << i;
    }
    CCSpriteSpecialFont* longPrefix = CCSpriteSpecialFont::create();
    // The glyph name becomes 301 characters long and is not in the font. The text still counts as
    // placed, just with no glyphs.
    longPrefix->AddContent("1", std::string(300, 'P').c_str());
    longPrefix->RegisterTo(target, "/res/font.csprite", 0, 0, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return longPrefix->IsPlaced(); }));
    EXPECT_TRUE(longPrefix->placedGlyphs().empty());
    target->release();
}

TEST_F(ArtFontTest, SpecialFontLifetimes) {
    eng::Node* target = eng::Node::create();
    target->retain();
    std::vector<CCSpriteSpecialFont*> timedOut, removed, orphaned;
    // Each round interrupts a waiting load in three ways: a is timed out by hand, b is removed
    // from its parent below, and c is registered to a node that nothing here retains.
    for (int i = 0; i < 20; ++i) {
        CCSpriteSpecialFont* a = CCSpriteSpecialFont::create();
        a->AddContent("12", "P");
        a->RegisterTo(target, "/res/font.csprite", 0, 0, eng::MoveByAction::create(1, 0, 1));
        a->OnTimeOut();
        timedOut.push_back(a);
        CCSpriteSpecialFont* b = CCSpriteSpecialFont::create();
        b->AddContent("3", "P");
        b->RegisterTo(target, "/res/font.csprite", 0, 0, nullptr);
        removed.push_back(b);
        eng::Node* gone = eng::Node::create();
        CCSpriteSpecialFont* c = CCSpriteSpecialFont::create();
        c->AddContent("1", "P");
        c->RegisterTo(gone, "/res/font.csprite", 0, 0, nullptr);
        orphaned.push_back(c);
    }
    // Alive while their loads wait, though nobody else holds them.
    eng::AutoreleasePool::current().drain();
    for (CCSpriteSpecialFont* b : removed) {
        EXPECT_TRUE(b->IsLoadPending());
        b->removeFromParent();
        EXPECT_FALSE(b->IsLoadPending());
    }
    // Waits on the font itself, because the texts may be gone by the time it is ready.
    ASSERT_TRUE(FramesUntil([&] { return FontLoaded(); }));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(target->getChildren().empty());
    target->release();
    Frame();
    // The manager's cached font would keep the count above the baseline, so it is dropped first,
    // and one more frame drains what that releases.
    manager_->DestroyAll();
    Frame();
    EXPECT_EQ(eng::Ref::liveCount(), liveAtStart_);
}

}  // namespace
}  // namespace texttest
