#pragma once
// Shared by the packed-sprite tests: picture encoders, a writer of packed
// sprite files laid out field by field from the format's tables (independent
// of the engine's own writer), the standard fixture file, and a fixture with a
// headless GL view, a manual engine clock, a fake loader and the decoder.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eng/Clock.h"
#include "eng/GLView.h"
#include "eng/Ref.h"
#include "resource/resobj_support.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteManager.h"
#include "sprite/PictureEncode.h"
#include "sprite/TexDecoder.h"

namespace spritetest {

using Bytes = std::vector<uint8_t>;

struct Rgba {
    uint8_t r, g, b, a;
};

// width x height pixels from fn(x, y).
template <typename Fn>
Bytes Pixels(int width, int height, Fn fn) {
    Bytes out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = fn(x, y);
            uint8_t* o = &out[(static_cast<size_t>(y) * width + x) * 4];
            o[0] = p.r, o[1] = p.g, o[2] = p.b, o[3] = p.a;
        }
    return out;
}

// PNG_FORMAT_RGBA, or PNG_FORMAT_GRAY (the red channel) / PNG_FORMAT_RGB.
inline Bytes Png(const Bytes& pixels, int width, int height, png_uint_32 format = PNG_FORMAT_RGBA) {
    Bytes out;
    if (format == PNG_FORMAT_GRAY) {
        Bytes grey(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = pixels[i * 4];
        EncodeGreyPng(grey, width, height, &out);
    } else if (format == PNG_FORMAT_RGB) {
        Bytes rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < rgb.size() / 3; ++i)
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = pixels[i * 4 + c];
        EncodePng(rgb, width, height, 3, &out);
    } else {
        EncodeRgbaPng(pixels, width, height, &out);
    }
    return out;
}

inline Bytes Jpeg(const Bytes& pixels, int width, int height, int quality = 95) {
    Bytes out;
    EncodeJpeg(pixels, width, height, quality, &out);
    return out;
}

inline Bytes Solid(int w, int h, Rgba c) {
    return Pixels(w, h, [c](int, int) { return c; });
}

// ---- a packed sprite file written field by field ----

struct TFrame {
    float left, top, ox = 0, oy = 0;
    int16_t w, h;
    uint32_t time = 0;
    uint16_t image;
};
struct TAnim {
    std::string name;
    std::string mirror;  // empty: none
    uint8_t loop = 0;
    uint32_t unit = 100;
    int16_t sx = 0, sy = 0;
    std::vector<TFrame> frames;
};
struct THit {
    std::string name;
    uint32_t value = 0;
    uint8_t flag = 0;
    std::vector<std::array<uint32_t, 4>> rects;
};
struct TImage {
    Bytes colour, alpha;
};
struct TFile {
    uint32_t scale = 0;
    std::vector<TImage> images;
    std::vector<TAnim> anims;
    std::vector<std::pair<std::string, std::string>> aliases;
    std::vector<THit> hits;
};

// Where the writer put each section, for tests that corrupt fields.
struct TLayout {
    size_t images, anims, frames, aliases, hits, data;
};

inline void W16(Bytes& b, size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}
inline void W32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
inline void WF(Bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    W32(b, at, v);
}
inline void WName(Bytes& b, size_t at, const std::string& name) {
    std::memcpy(&b[at], name.data(), std::min<size_t>(name.size(), 64));
}

inline Bytes WriteFile(const TFile& f, TLayout* layout = nullptr) {
    size_t frames = 0, hitBytes = 0, dataBytes = 0;
    for (auto& a : f.anims) frames += a.frames.size();
    for (auto& h : f.hits) hitBytes += 73 + 16 * h.rects.size();
    for (auto& i : f.images) dataBytes += i.colour.size() + i.alpha.size();
    TLayout l;
    l.images = 141;
    l.anims = l.images + 19 * f.images.size();
    l.frames = l.anims + 164 * f.anims.size();
    l.aliases = l.frames + 47 * frames;
    l.hits = l.aliases + 128 * f.aliases.size();
    l.data = l.hits + hitBytes;
    Bytes b(l.data + dataBytes, 0);
    std::memcpy(&b[0], "TNES", 4);
    W32(b, 4, 2);
    W32(b, 64, f.scale);
    b[72] = f.hits.empty() ? 0 : 1;
    W16(b, 73, f.anims.size());
    W16(b, 75, f.aliases.size());
    W16(b, 79, f.images.size());
    W32(b, 81, l.anims);
    W32(b, 89, l.frames);
    W32(b, 97, l.aliases);
    W32(b, 113, l.images);
    W32(b, 121, l.data);
    W32(b, 129, f.hits.size());
    W32(b, 133, l.hits);
    W32(b, 137, f.hits.empty() ? 0 : 1);
    size_t d = 0;
    for (size_t i = 0; i < f.images.size(); ++i) {
        const size_t r = l.images + 19 * i;
        b[r + 2] = f.images[i].alpha.empty() ? 0 : 1;
        W32(b, r + 3, d);
        W32(b, r + 7, f.images[i].colour.size());
        std::memcpy(&b[l.data + d], f.images[i].colour.data(), f.images[i].colour.size());
        d += f.images[i].colour.size();
        if (f.images[i].alpha.empty()) continue;
        W32(b, r + 11, d);
        W32(b, r + 15, f.images[i].alpha.size());
        std::memcpy(&b[l.data + d], f.images[i].alpha.data(), f.images[i].alpha.size());
        d += f.images[i].alpha.size();
    }
    size_t fr = 0;
    for (size_t i = 0; i < f.anims.size(); ++i) {
        const TAnim& a = f.anims[i];
        const size_t r = l.anims + 164 * i;
        WName(b, r, a.name);
        b[r + 64] = a.mirror.empty() ? 0 : 1;
        WName(b, r + 65, a.mirror);
        b[r + 130] = a.loop;
        W32(b, r + 131, a.unit);
        W16(b, r + 151, static_cast<uint16_t>(a.sx));
        W16(b, r + 153, static_cast<uint16_t>(a.sy));
        b[r + 155] = static_cast<uint8_t>(a.frames.size());
        W32(b, r + 156, 47 * fr);
        for (const TFrame& t : a.frames) {
            const size_t q = l.frames + 47 * fr++;
            WF(b, q, t.left);
            WF(b, q + 4, t.top);
            WF(b, q + 16, t.ox);
            WF(b, q + 20, t.oy);
            W16(b, q + 33, static_cast<uint16_t>(t.w));
            W16(b, q + 35, static_cast<uint16_t>(t.h));
            W32(b, q + 41, t.time);
            W16(b, q + 45, t.image);
        }
    }
    for (size_t i = 0; i < f.aliases.size(); ++i) {
        WName(b, l.aliases + 128 * i, f.aliases[i].first);
        WName(b, l.aliases + 128 * i + 64, f.aliases[i].second);
    }
    size_t h = l.hits;
    for (const THit& g : f.hits) {
        WName(b, h, g.name);
        W32(b, h + 64, g.rects.size());
        W32(b, h + 68, g.value);
        b[h + 72] = g.flag;
        h += 73;
        for (auto& r : g.rects) {
            for (int k = 0; k < 4; ++k) W32(b, h + 4 * k, r[k]);
            h += 16;
        }
    }
    if (layout) *layout = l;
    return b;
}

constexpr Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kYellow{255, 255, 0, 255},
    kWhite{255, 255, 255, 255}, kIconColour{40, 160, 200, 255};

// Image 0: 64x32, top row of 16x16 cells: cell 0 red (left 8 columns) and
// blue (right 8), then green, yellow, white; a grey alpha picture 255 except
// 128 over cell 3. Image 1: a flat 32x32 JPEG. "walk" (4 frames, unit 125 ms,
// mirror "walk_m"), "icon" (one frame over image 1, with a hit group), alias
// "run" -> "walk", frame scale 150.
inline Bytes FixtureImage0() {
    return Pixels(64, 32, [](int x, int y) {
        if (y >= 16) return Rgba{0, 0, 0, 255};
        const int cell = x / 16;
        if (cell == 0) return x < 8 ? kRed : kBlue;
        return cell == 1 ? kGreen : cell == 2 ? kYellow : kWhite;
    });
}
inline Bytes FixtureAlpha0() {
    return Pixels(64, 32, [](int x, int y) {
        const uint8_t v = (y < 16 && x >= 48) ? 128 : 255;
        return Rgba{v, v, v, 255};
    });
}

inline TFile FixtureFile() {
    TFile f;
    f.scale = 150;
    f.images.push_back({Png(FixtureImage0(), 64, 32), Png(FixtureAlpha0(), 64, 32, PNG_FORMAT_GRAY)});
    f.images.push_back({Jpeg(Solid(32, 32, kIconColour), 32, 32), {}});
    TAnim walk{"walk", "walk_m", 0, 125, 3, 4, {}};
    for (int i = 0; i < 4; ++i) walk.frames.push_back(TFrame{i * 0.25f, 0, 0, 0, 16, 16, 0, 0});
    TAnim icon{"icon", "", 0, 100, -5, 7, {TFrame{0, 0, 0, 0, 32, 32, 0, 1}}};
    f.anims = {walk, icon};
    f.aliases = {{"run", "walk"}};
    f.hits = {THit{"icon", 42, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}}};
    return f;
}

// A listener that records what it was told.
struct Told {
    int told = 0, freed = 0;
    bool ok = false;
    ResObj* obj = nullptr;
};
class TellListener final : public ResObj::Listner {
public:
    explicit TellListener(Told* t) : t_(t) {}
    void OnPreparedCompleted(ResObj* obj) override {
        ++t_->told;
        t_->obj = obj;
        auto* sprite = static_cast<CCResCsprite*>(obj);
        t_->ok = sprite->IsOk();
    }
    void Free() override {
        ++t_->freed;
        delete this;
    }

private:
    ~TellListener() = default;
    Told* t_;
};

// Answers every live request of loader whose path is in files (others: not found).
inline void ServeFiles(resobjtest::FakeLoader& loader, const std::map<std::string, Bytes>& files) {
    for (size_t i = 0; i < loader.requests.size(); ++i) {
        auto& r = loader.requests[i];
        if (!r.listener) continue;
        auto it = files.find(r.path);
        if (it == files.end()) {
            loader.Complete(r.id, RES_LOAD_NOT_FOUND);
        } else {
            loader.Complete(r.id, RES_LOAD_SUCCESS, std::string(it->second.begin(), it->second.end()));
        }
    }
}

// A GL view, the manual clock, a fake loader answering with named files, the
// shared decoder and the packed-sprite manager.
class SpriteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        view_ = eng::GLView::createHeadless(16, 16, &error);
        ASSERT_TRUE(view_) << error;
        eng::Clock::set(&clock_);
        ResObj::SetLoader(&loader_);
        decoder_ = TexDecoder::sharedTexDecoder();
        decoder_->Start();
        manager_ = CCResCspriteManager::sharedCCResCspriteManger();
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
    }

    // Answers every live request whose path is in files_ (others fail).
    void Serve() { ServeFiles(loader_, files_); }
    // One frame: decoder delivery, then the manager, then the pool.
    void Frame() {
        decoder_->update(0);
        manager_->update(0);
        eng::AutoreleasePool::current().drain();
    }
    // Frames until pred holds (the worker decodes in real time), at most ~5 s.
    template <typename Pred>
    bool FramesUntil(Pred pred) {
        for (int i = 0; i < 5000; ++i) {
            Serve();
            Frame();
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void AdvanceMs(uint64_t ms) { clock_.advanceMicros(ms * 1000); }
    uint64_t NowMs() const { return clock_.nowMicros() / 1000; }
    CCResCsprite* Sprite(const std::string& name) { return static_cast<CCResCsprite*>(manager_->GetByName(name)); }

    std::unique_ptr<eng::GLView> view_;
    eng::ManualClock clock_;
    resobjtest::FakeLoader loader_;
    TexDecoder* decoder_ = nullptr;
    CCResCspriteManager* manager_ = nullptr;
    std::map<std::string, Bytes> files_;
};

}  // namespace spritetest
