// Packed sprites as resource objects: whole-file builds, every failure told
// to every listener, animation-wise loading with delayed removal, and the
// textures coming back once nobody uses them.
#include <zlib.h>

#include <random>

#include "eng/FrameAnimation.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"
#include "render/RenderTestSupport.h"
#include "resource/obj/BatchLoader.h"
#include "sprite/CCResCspriteLoader.h"
#include "sprite_support.h"

namespace spritetest {
namespace {

// Drives packed sprites through their loaders, from bytes placed in files_ to finished animations
// and textures. A test starts loaders with a TellListener each, runs frames until the listeners'
// Told records show they were freed, and then inspects the shared CCResCsprite. Dropping a loader
// ends its use of the sprite, and advancing the clock and running frames lets the delayed removal
// happen. Sprite pointers are used only while some loader still holds the sprite; textures that
// may be gone are followed by object id.
class CspriteResourceTest : public SpriteFixture {};

// Two animations: A on image 0 only, B on image 1 only.
TFile TwoPictureFile(const Bytes& second) {
    TFile f;
    f.images.push_back({Png(Solid(16, 16, kRed), 16, 16), {}});
    // The bytes go in as given, so a caller can pass garbage and get a file whose tables are valid
    // and whose animation A still loads, while B fails at decoding.
    f.images.push_back({second, {}});
    // The last number of a TFrame is its image index: 0 here, 1 for B.
    f.anims.push_back(TAnim{"A", "", 0, 100, 0, 0, {TFrame{0, 0, 0, 0, 16, 16, 0, 0}}});
    f.anims.push_back(TAnim{"B", "", 0, 100, 0, 0, {TFrame{0, 0, 0, 0, 16, 16, 0, 1}}});
    f.aliases = {{"A2", "A"}};
    return f;
}

TEST_F(CspriteResourceTest, WholeFileBuildsTexturesFramesAliasesAndHits) {
    files_["/res/a.csprite"] = WriteFile(FixtureFile());
    Told told;
    CCResCspriteLoader loader("/res/a.csprite", new TellListener(&told), 65500);
    // Loading spans several frames, so nothing can be checked right after the constructor. Waiting
    // for the listener to be freed also covers the failing case, where ok stays false and the next
    // assertion reports it.
    ASSERT_TRUE(FramesUntil([&] { return told.freed == 1; }));
    CCResCsprite* sprite = loader.GetSprite();
    ASSERT_TRUE(told.ok);
    EXPECT_EQ(sprite->TextureCount(), 2u);
    eng::FrameAnimation* walk = sprite->GetAnimationByName("walk");
    ASSERT_TRUE(walk);
    // The same pointer, not an equal copy: an alias is a second name for one animation.
    EXPECT_EQ(sprite->GetAnimationByName("run"), walk);
    EXPECT_EQ(sprite->GetFirstAnimation(), sprite->GetAnimationByName("icon"));  // byte order
    // Four frames of 125 ms each, given in seconds.
    EXPECT_FLOAT_EQ(walk->duration(), 0.5f);
    EXPECT_EQ(walk->getLoops(), 2u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    const auto& frames = walk->getFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1].spriteFrame->getRect().x, 16.0f);  // 0.25 x 64 exactly
    EXPECT_EQ(frames[1].spriteFrame->getRect().width, 16.0f);
    EXPECT_EQ(frames[1].spriteFrame->getTexture(), sprite->GetFirstTexture2D());
    eng::FrameAnimation* mirrored = sprite->GetAnimationByName("walk_m");
    ASSERT_TRUE(mirrored);
    for (const char* name : {"walk", "walk_m", "icon"}) {
        for (const eng::AnimFrame& f : sprite->GetAnimationByName(name)->getFrames()) {
            EXPECT_FLOAT_EQ(f.spriteFrame->frameScale(), 1.5f) << name;
            // The frames of walk and walk_m come from one record, so this catches a mirror flag
            // set on the shared frames instead of on the mirrored ones only.
            EXPECT_EQ(f.spriteFrame->isMirrored(), std::string(name) == "walk_m") << name;
            EXPECT_EQ(f.spriteFrame->hitFlag(), std::string(name) == "icon") << name;
        }
    }
    const eng::SpriteFrame* icon = sprite->GetAnimationByName("icon")->getFrames()[0].spriteFrame;
    EXPECT_EQ(icon->hitValue(), 42u);
    ASSERT_EQ(icon->hitRects().size(), 2u);
    EXPECT_EQ(icon->hitRects()[1].x, 5.0f);
    EXPECT_EQ(icon->hitRects()[1].height, 8.0f);
    // The icon is cut from the second image, which is 32 pixels wide, so this also shows that the
    // frame's image index was followed.
    EXPECT_EQ(icon->getTexture()->getPixelsWide(), 32);
    int16_t x, y;
    sprite->GetSortPoint(&x, &y);
    EXPECT_EQ(x, -5);  // the last record's
    EXPECT_EQ(y, 7);
}

TEST_F(CspriteResourceTest, PlainPictureIsOneAnimationMain) {
    files_["/res/p.png"] = Png(Solid(20, 10, kGreen), 20, 10);
    // Loading must go by the content of the bytes, since the extension promises a JPEG that is not
    // there.
    files_["/res/q.jpg"] = Png(Solid(4, 4, kGreen), 4, 4);  // a PNG under another format's name
    for (const char* path : {"/res/p.png", "/res/q.jpg"}) {
        Told told;
        CCResAnimatonCspriteLoader loader(path, "main", new TellListener(&told), 65505, false);
        ASSERT_TRUE(FramesUntil([&] { return told.freed == 1; })) << path;
        ASSERT_TRUE(told.ok) << path;
        eng::FrameAnimation* main = loader.GetSprite()->GetAnimationByName("main");
        ASSERT_TRUE(main) << path;
        EXPECT_EQ(main->getLoopType(), 0);
        EXPECT_FLOAT_EQ(main->getDelayPerUnit(), 1.0f);
        // One frame of one second.
        EXPECT_FLOAT_EQ(main->duration(), 1.0f);
        ASSERT_EQ(main->frameCount(), 1u);
        const eng::Rect rect = main->getFrames()[0].spriteFrame->getRect();
        // The frame must cover the whole texture. It is compared with the texture and not with 20
        // x 10, so the test does not depend on the size the texture was made in.
        EXPECT_EQ(rect.width, static_cast<float>(loader.GetSprite()->GetFirstTexture2D()->getPixelsWide()));
        EXPECT_EQ(rect.height, static_cast<float>(loader.GetSprite()->GetFirstTexture2D()->getPixelsHigh()));
    }
    // The extension is compared with its case: ".PNG" is not taken for a plain picture, although
    // "/res/p.png" above loads as one.
    EXPECT_EQ(CCResCsprite::KindOfName("/res/a.PNG"), CCResCsprite::kOtherFile);
    EXPECT_EQ(CCResCsprite::KindOfName("/res/a.tga"), CCResCsprite::kPlainPicture);
}

// Keeps what a batch reported: the number of calls, and the count and results of the last one. The
// cast to CCResCsprite is valid only for batches that hold nothing but sprites and pictures, as
// the ones here do.
class RecordingBatch final : public IBatchLoadListner {
public:
    void batchLoadFinish(ResObj** objects, int count) override {
        ++calls;
        this->count = count;
        ok.clear();
        // A null object counts as a failed entry, so ok has one value for each requested path, in
        // the order of the request.
        for (int i = 0; i < count; ++i) ok.push_back(objects[i] && static_cast<CCResCsprite*>(objects[i])->IsOk());
    }
    // The count starts at -1 so that a batch never reported differs from an empty batch reported
    // with 0.
    int calls = 0, count = -1;
    std::vector<bool> ok;
};

TEST_F(CspriteResourceTest, EveryFailureReachesEveryListener) {
    TLayout l;
    const Bytes good = WriteFile(FixtureFile(), &l);
    // Takes the bytes by value, so good stays whole for the other cases. The text is written
    // without its terminating zero: "\x03" changes one byte only, the low byte of the version.
    auto at = [&](Bytes b, size_t offset, const char* what) {
        std::memcpy(&b[offset], what, std::strlen(what));
        return b;
    };
    // The second picture keeps its JPEG signature; its markers after it are garbage.
    const TFile fixture = FixtureFile();
    // The data area holds colour 0, alpha 0 and colour 1 in that order, so the second colour
    // picture starts after both parts of the first.
    const size_t second = l.data + fixture.images[0].colour.size() + fixture.images[0].alpha.size();
    Bytes corruptSecond = good;
    for (size_t i = 2; i < 64; ++i) corruptSecond[second + i] = 0x5A;
    TFile sizes = FixtureFile();
    // A valid PNG of the wrong size: the colour picture it belongs to is 64 pixels wide. Both
    // parts decode, and the failure comes only when they are put together.
    sizes.images[0].alpha = Png(Solid(32, 32, kWhite), 32, 32, PNG_FORMAT_GRAY);
    Bytes hugePng = Png(Solid(1, 1, kRed), 1, 1);
    // Bytes 16 and 20 of a PNG are its width and height, highest byte first. 0x000186A0 is 100000,
    // so the picture claims 100000 x 100000 pixels, about 40 GB at four bytes each, in a file of a
    // few bytes.
    for (size_t a : {16, 20}) hugePng[a] = 0, hugePng[a + 1] = 0x01, hugePng[a + 2] = 0x86, hugePng[a + 3] = 0xA0;
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored at 29. It is computed again so that the picture is refused for its size and not for a
    // wrong checksum.
    const uLong crc = crc32(0, &hugePng[12], 17);
    for (int i = 0; i < 4; ++i) hugePng[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    TFile huge = FixtureFile();
    huge.images[1].colour = hugePng;
    const struct {
        const char* name;
        Bytes bytes;
        const char* line;
    } cases[] = {
        {"/res/magic.csprite", at(good, 0, "TNEZ"), "csprite /res/magic.csprite refused: magic"},
        {"/res/version.csprite", at(good, 4, "\x03"), "csprite /res/version.csprite refused: version"},
        {"/res/truncated.csprite", Bytes(good.begin(), good.end() - 100), "refused: colour picture 1"},
        {"/res/corrupt.csprite", corruptSecond, "Csprite decode is not all suc! name is [/res/corrupt.csprite]"},
        {"/res/sizes.csprite", WriteFile(sizes), "Csprite decode is not all suc! name is [/res/sizes.csprite]"},
        {"/res/huge.csprite", WriteFile(huge), "Csprite decode is not all suc! name is [/res/huge.csprite]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_[c.name] = c.bytes;
        files_["/res/good1.csprite"] = good;
        files_["/res/good2.png"] = Png(Solid(4, 4, kRed), 4, 4);
        // A new capture for each case, so the counts at the end see this file's lines only.
        rendertest::LogCapture log;
        Told whole, named;
        // The bad file is asked for in three ways at once: as a whole, by animation and inside a
        // batch. All three wait for the same load, and each must hear of its failure.
        auto* wholeLoader = new CCResCspriteLoader(c.name, new TellListener(&whole), 65500);
        auto* namedLoader = new CCResAnimatonCspriteLoader(c.name, "walk", new TellListener(&named), 65505, false);
        RecordingBatch batch;
        auto* batchLoader = new BatchLoader({"/res/good1.csprite", c.name, "/res/good2.png"}, false);
        batchLoader->startBatchLoad(&batch);
        ASSERT_TRUE(FramesUntil([&] { return whole.freed && named.freed && batch.calls; }));
        // Further frames give a second, late report the chance to show up before the calls are
        // counted.
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(whole.told, 1);
        EXPECT_EQ(named.told, 1);
        EXPECT_FALSE(whole.ok);
        EXPECT_FALSE(named.ok);
        EXPECT_EQ(batch.calls, 1);
        // The failure stays in its own slot; the files before and after it load as usual.
        EXPECT_EQ(batch.ok, (std::vector<bool>{true, false, true}));
        // After a failure the loader still hands out a sprite object, and asking it for an
        // animation must give null.
        EXPECT_EQ(wholeLoader->GetSprite()->GetAnimationByName("walk"), nullptr);
        EXPECT_EQ(wholeLoader->GetSprite()->TextureCount(), 0u);
        delete wholeLoader;
        delete namedLoader;
        batchLoader->release();
        // The manager is emptied before the log is read, so lines written during removal are
        // counted too, and the next case loads its files anew.
        manager_->DestroyAll();
        EXPECT_EQ(log.Lines("Error", c.line).size(), 1u);
        // The two kinds of message are counted together: a file refused by the reader must not be
        // reported as a decode failure as well, and three requests must not give three lines.
        EXPECT_EQ(log.Lines("Error", " refused: ").size() + log.Lines("Error", "decode is not all suc").size(), 1u);
    }
}

TEST_F(CspriteResourceTest, AnEmptyBatchReportsInTheNextUpdate) {
    RecordingBatch batch;
    auto* loader = new BatchLoader({}, true);
    loader->startBatchLoad(&batch);
    // With nothing to wait for, the report could come from inside startBatchLoad. It must not, so
    // that a caller can finish its own setup before the callback runs.
    EXPECT_EQ(batch.calls, 0);
    Frame();
    EXPECT_EQ(batch.calls, 1);
    EXPECT_EQ(batch.count, 0);
    // One frame more shows that the finished batch does not report again.
    Frame();
    EXPECT_EQ(batch.calls, 1);
}

TEST_F(CspriteResourceTest, AnimationWiseDecodesOnlyWhatIsAskedAndFailsOnABadPicture) {
    // These bytes carry no picture signature. The reader accepts the file because the ranges are
    // right, so the fault appears only when image 1 is decoded.
    Bytes badSecond(200, 0x42);
    files_["/res/ab.csprite"] = WriteFile(TwoPictureFile(badSecond));
    // The same bytes under a second path make a separate resource, which the failure of the first
    // one cannot influence.
    files_["/res/ab2.csprite"] = files_["/res/ab.csprite"];
    Told a, again;
    // The decoder's counter runs on, so only the difference from here says anything.
    const uint64_t jobsBefore = decoder_->stats().jobs;
    auto loaderA = std::make_unique<CCResAnimatonCspriteLoader>("/res/ab.csprite", "A", new TellListener(&a), 65505, false);
    Serve();  // bytes in, the decode of image 0 under way
    auto loaderA2 = std::make_unique<CCResAnimatonCspriteLoader>("/res/ab.csprite", "A", new TellListener(&again), 65505, false);
    ASSERT_TRUE(FramesUntil([&] { return a.freed && again.freed; }));
    EXPECT_EQ(decoder_->stats().jobs - jobsBefore, 1u);  // the second request added no job
    CCResCsprite* sprite = loaderA->GetSprite();
    EXPECT_TRUE(a.ok);
    ASSERT_TRUE(sprite->GetAnimationByName("A"));
    EXPECT_EQ(sprite->TextureCount(), 1u);  // image 1 was never decoded
    eng::SpriteFrame* shown = sprite->GetAnimationByName("A")->getFrames()[0].spriteFrame;
    shown->retain();  // what a sprite showing A holds
    // An alias is served from its target.
    Told alias;
    auto loaderAlias = std::make_unique<CCResAnimatonCspriteLoader>("/res/ab.csprite", "A2", new TellListener(&alias), 65505, false);
    ASSERT_TRUE(FramesUntil([&] { return alias.freed == 1; }));
    EXPECT_EQ(sprite->GetAnimationByName("A2"), sprite->GetAnimationByName("A"));

    Told b;
    auto loaderB = std::make_unique<CCResAnimatonCspriteLoader>("/res/ab.csprite", "B", new TellListener(&b), 65505, false);
    ASSERT_TRUE(FramesUntil([&] { return b.freed == 1; }));
    EXPECT_FALSE(b.ok);
    // One failed animation marks the whole sprite as failed, although A was loaded and reported as
    // good before.
    EXPECT_FALSE(sprite->IsOk());
    EXPECT_TRUE(eng::Ref::isLive(shown->getTexture()->objectId()));  // A's picture stays with its holder
    // The reference is given back only after the check, because it is what keeps the frame, and
    // through it the texture, alive.
    shown->release();

    Told whole;
    CCResCspriteLoader wholeLoader("/res/ab2.csprite", new TellListener(&whole), 65500);
    ASSERT_TRUE(FramesUntil([&] { return whole.freed == 1; }));
    // A whole-file load needs image 1 as well, so it fails where asking for A alone succeeded.
    EXPECT_FALSE(whole.ok);
}

TEST_F(CspriteResourceTest, AnUnusedAnimationGoesAfterItsDelayAndItsPicturesWithIt) {
    TFile f = TwoPictureFile(Png(Solid(16, 16, kBlue), 16, 16));
    // AB shows both images, so image 0 has two users and image 1 has one.
    f.anims.push_back(TAnim{"AB", "", 0, 100, 0, 0, {TFrame{0, 0, 0, 0, 16, 16, 0, 0}, TFrame{0, 0, 0, 0, 8, 8, 0, 1}}});
    files_["/res/ab.csprite"] = WriteFile(f);
    Told a, ab;
    auto loaderA = std::make_unique<CCResAnimatonCspriteLoader>("/res/ab.csprite", "A", new TellListener(&a), 65505, false);
    auto loaderAB = std::make_unique<CCResAnimatonCspriteLoader>("/res/ab.csprite", "AB", new TellListener(&ab), 65505, false);
    ASSERT_TRUE(FramesUntil([&] { return a.freed && ab.freed; }));
    CCResCsprite* sprite = loaderA->GetSprite();
    ASSERT_EQ(sprite->TextureCount(), 2u);
    // The id is kept instead of the pointer because it can still be asked about after the texture
    // is destroyed.
    const uint64_t texture0 = sprite->GetFirstTexture2D()->objectId();

    // A's user leaves at T: A is dropped after the delay, its picture stays for AB.
    loaderA.reset();
    const uint64_t t = NowMs();
    while (NowMs() <= t + 5000) {
        AdvanceMs(100);
        Frame();
        // At exactly 5000 ms the animation must still be there. The last pass steps beyond that
        // and is not checked, since the removal may happen in that frame or in the next.
        if (NowMs() <= t + 5000) ASSERT_TRUE(sprite->GetAnimationByName("A")) << NowMs() - t;
    }
    Frame();
    EXPECT_FALSE(sprite->GetAnimationByName("A"));
    EXPECT_TRUE(eng::Ref::isLive(texture0));

    // AB's user leaves with a shorter delay: both pictures go within two frames of it.
    sprite->SetDelayReleaseTime(1000);
    const uint64_t t2 = NowMs();
    loaderAB.reset();
    // Ten steps of 100 ms end exactly at the delay of 1000 ms, where the texture must still live;
    // the eleventh step passes it.
    for (int i = 0; i < 10; ++i) {
        AdvanceMs(100);
        Frame();
        EXPECT_TRUE(eng::Ref::isLive(texture0)) << NowMs() - t2;
    }
    AdvanceMs(100);
    Frame();
    Frame();
    EXPECT_FALSE(eng::Ref::isLive(texture0));
}

TEST_F(CspriteResourceTest, OneFileInBothModesIsReadOnceAndServesAll) {
    files_["/res/ab.csprite"] = WriteFile(TwoPictureFile(Png(Solid(16, 16, kBlue), 16, 16)));
    const uint64_t jobsBefore = decoder_->stats().jobs;
    Told a, all, b;
    // All three requests are made before the first frame runs, so they meet while the file is
    // still unread and have to share one read.
    auto loaderA = std::make_unique<CCResAnimatonCspriteLoader>("/res/ab.csprite", "A", new TellListener(&a), 65505, false);
    CCResAnimatonCspriteLoader loaderAll("/res/ab.csprite", "*", new TellListener(&all), 65505, false);
    CCResAnimatonCspriteLoader loaderB("/res/ab.csprite", "B", new TellListener(&b), 65503, false);
    ASSERT_TRUE(FramesUntil([&] { return a.freed && all.freed && b.freed; }));
    EXPECT_EQ(loader_.requests.size(), 1u);
    // The file has two pictures, so more than two jobs would mean that one was decoded twice.
    EXPECT_LE(decoder_->stats().jobs - jobsBefore, 2u);
    CCResCsprite* sprite = loaderA->GetSprite();
    EXPECT_TRUE(a.ok && all.ok && b.ok);
    EXPECT_TRUE(sprite->GetAnimationByName("A") && sprite->GetAnimationByName("B"));
    loaderA.reset();
    // Longer than the 5000 ms delay. A must survive because the "*" loader uses every animation,
    // even though the loader that asked for A by name is gone.
    AdvanceMs(6000);
    Frame();
    Frame();
    EXPECT_TRUE(sprite->GetAnimationByName("A"));
    EXPECT_EQ(sprite->TextureCount(), 2u);
}

TEST_F(CspriteResourceTest, TexturesComeBackAfterTheLastUserAndMemoryStaysFlat) {
    files_["/res/a.csprite"] = WriteFile(FixtureFile());
    size_t steady = 0;
    for (int cycle = 0; cycle < 6; ++cycle) {
        Told told;
        auto loader = std::make_unique<CCResCspriteLoader>("/res/a.csprite", new TellListener(&told), 65500);
        ASSERT_TRUE(FramesUntil([&] { return told.freed == 1; }));
        std::vector<uint64_t> textures;
        for (const char* name : {"walk", "icon"})
            textures.push_back(loader->GetSprite()->GetAnimationByName(name)->getFrames()[0].spriteFrame->getTexture()->objectId());
        loader.reset();
        // 4900 ms is just inside the delay and the textures must live; another 1200 ms makes 6100
        // ms, and they must be gone.
        AdvanceMs(4900);
        Frame();
        for (uint64_t id : textures) EXPECT_TRUE(eng::Ref::isLive(id));
        AdvanceMs(1200);
        Frame();
        for (uint64_t id : textures) EXPECT_FALSE(eng::Ref::isLive(id));
        // Objects waiting in the pool would still count as live, so it is drained before counting.
        eng::AutoreleasePool::current().drain();
        // The first cycles may create objects that stay for good. The count after the third cycle
        // is the measure, and the three after it must match it exactly, so a leak of one object
        // per cycle fails the test.
        if (cycle == 2) steady = eng::Ref::liveCount();
        if (cycle > 2) EXPECT_EQ(eng::Ref::liveCount(), steady);
    }
}

TEST_F(CspriteResourceTest, StressOfLoadsReleasesAndCancelsEndsEveryListenerOnce) {
    files_["/res/a.csprite"] = WriteFile(FixtureFile());
    files_["/res/ab.csprite"] = WriteFile(TwoPictureFile(Png(Solid(16, 16, kBlue), 16, 16)));
    files_["/res/bad.csprite"] = WriteFile(TwoPictureFile(Bytes(100, 1)));
    std::mt19937 random(99);
    // Listeners keep a plain pointer to their Told, so each has its own allocation that does not
    // move when the vector grows. The vector is declared before the loaders and therefore outlives
    // them.
    std::vector<std::unique_ptr<Told>> told;
    std::vector<std::unique_ptr<CCResAnimatonCspriteLoader>> loaders;
    const char* files[] = {"/res/a.csprite", "/res/ab.csprite", "/res/bad.csprite"};
    // Not each file has each name, and "none" is in no file, so requests for missing animations
    // are mixed in.
    const char* names[] = {"*", "walk", "A", "B", "icon", "none"};
    for (int step = 0; step < 400; ++step) {
        // Half of the steps make a request; the others drop a loader, serve the file requests or
        // run a frame. A drop with no loader left falls through to running a frame.
        const int op = random() % 6;
        if (op < 3) {
            told.push_back(std::make_unique<Told>());
            loaders.push_back(std::make_unique<CCResAnimatonCspriteLoader>(
                files[random() % 3], names[random() % 6], new TellListener(told.back().get()), 65505, false));
        } else if (op == 3 && !loaders.empty()) {
            // The loader may still be waiting for its file or its pictures, which makes this a
            // cancel as well as a release.
            loaders.erase(loaders.begin() + random() % loaders.size());
        } else if (op == 4) {
            Serve();
        } else {
            // Up to 2999 ms at a time, so a removal delay can run out between two steps or be cut
            // short by a new request.
            AdvanceMs(random() % 3000);
            Frame();
            if (random() % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    loaders.clear();
    // Loads that were under way when their loaders went get the chance to finish with nobody
    // waiting.
    for (int i = 0; i < 20; ++i) {
        Serve();
        Frame();
    }
    manager_->DestroyAll();
    for (auto& t : told) {
        EXPECT_EQ(t->freed, 1);
        // A listener cancelled before its load ended may never be told, so zero is allowed here,
        // while being freed exactly once is required of each.
        EXPECT_LE(t->told, 1);
    }
}

TEST_F(CspriteResourceTest, TheTextureFlagAsksForRepeatOnPowerOfTwoTexturesOnly) {
    constexpr uint32_t kRepeat = 0x2901, kClamp = 0x812F;
    TFile f;
    f.images.push_back({Png(Solid(16, 16, kRed), 16, 16), {}});  // a power of two
    f.images.push_back({Png(Solid(12, 16, kBlue), 12, 16), {}});  // not on one side
    // One frame for each image, so the list made by the lambda below holds the 16 x 16 texture
    // first and the 12 x 16 one second.
    f.anims.push_back(TAnim{"A", "", 0, 100, 0, 0, {TFrame{0, 0, 0, 0, 8, 8, 0, 0}, TFrame{0, 0, 0, 0, 8, 8, 0, 1}}});
    files_["/res/flag.csprite"] = WriteFile(f);
    files_["/res/later.csprite"] = files_["/res/flag.csprite"];
    auto textures = [](CCResCsprite* sprite) {
        std::vector<eng::Texture2D*> out;
        for (const eng::AnimFrame& frame : sprite->GetAnimationByName("A")->getFrames())
            out.push_back(frame.spriteFrame->getTexture());
        return out;
    };
    // Asked with the flag before the textures were made.
    Told told;
    CCResAnimatonCspriteLoader flagged("/res/flag.csprite", "*", new TellListener(&told), 65505, true);
    ASSERT_TRUE(FramesUntil([&] { return told.freed == 1; }));
    std::vector<eng::Texture2D*> made = textures(flagged.GetSprite());
    EXPECT_EQ(made[0]->appliedAddress(), (eng::TexAddress{kRepeat, kRepeat}));
    EXPECT_EQ(made[1]->appliedAddress(), (eng::TexAddress{kClamp, kClamp}));
    EXPECT_EQ(made[1]->requestedAddress(), (eng::TexAddress{kClamp, kClamp}));  // never asked

    // Loaded without it, then asked with it: the made textures switch; false never switches back.
    Told plain, again, off;
    CCResAnimatonCspriteLoader first("/res/later.csprite", "*", new TellListener(&plain), 65505, false);
    ASSERT_TRUE(FramesUntil([&] { return plain.freed == 1; }));
    made = textures(first.GetSprite());
    EXPECT_EQ(made[0]->appliedAddress(), (eng::TexAddress{kClamp, kClamp}));
    CCResAnimatonCspriteLoader second("/res/later.csprite", "*", new TellListener(&again), 65505, true);
    // Checked without running a frame: the switch happens while the second loader is constructed,
    // on the textures the first one already holds.
    EXPECT_EQ(made[0]->appliedAddress(), (eng::TexAddress{kRepeat, kRepeat}));
    EXPECT_EQ(made[1]->appliedAddress(), (eng::TexAddress{kClamp, kClamp}));
    CCResAnimatonCspriteLoader third("/res/later.csprite", "*", new TellListener(&off), 65505, false);
    EXPECT_EQ(made[0]->appliedAddress(), (eng::TexAddress{kRepeat, kRepeat}));
    // The checks above did not wait for these two listeners, so the test lets them finish before
    // it ends.
    ASSERT_TRUE(FramesUntil([&] { return again.freed && off.freed; }));
}

}  // namespace
}  // namespace spritetest
