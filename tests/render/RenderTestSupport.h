#pragma once
// Shared pieces of the render tests: a headless GL view per test, tiny
// textures, a configurable render object and a capture of the client log.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diag/LogRepeats.h"
#include "diag/Log.h"
#include "diag/LogModule.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Ref.h"
#include "eng/Texture2D.h"
#include "render/RenderObject.h"

namespace rendertest {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Within tolerance on every channel.
inline bool Near(const Rgba& a, const Rgba& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// Pixel (x, y) of RGBA8 rows, top row first.
inline Rgba PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return Rgba{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// A texture of one colour.
inline eng::Texture2D* SolidTexture(int width, int height, Rgba colour, const std::string& name = "solid") {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {static_cast<uint8_t>(colour.r), static_cast<uint8_t>(colour.g),
                                     static_cast<uint8_t>(colour.b), static_cast<uint8_t>(colour.a)});
    }
    return eng::Texture2D::createWithData(pixels.data(), width, height, name);
}

// Captures what reaches the client log while it lives.
class LogCapture {
public:
    LogCapture() {
        char pattern[] = "/tmp/render_test_XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "";
        module_.Init();
        CCOpenLog(&module_, dir_.c_str());
    }
    ~LogCapture() {
        Finish();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Closes the log and returns its lines ("[time] engine (Error): text").
    std::vector<std::string> Finish() {
        if (!finished_) {
            finished_ = true;
            CCCloseLog();
            module_.Release();
            std::ifstream in(dir_ + "/client.log");
            for (std::string line; std::getline(in, line);) lines_.push_back(line);
            lines_ = ExpandLogRepeats(lines_);
        }
        return lines_;
    }
    // The lines of a level ("Error", "Info", ...) that contain text.
    std::vector<std::string> Lines(const std::string& level, const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : Finish()) {
            if (line.find("(" + level + "): ") != std::string::npos && line.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

private:
    LogModule module_;
    std::string dir_;
    bool finished_ = false;
    std::vector<std::string> lines_;
};

// A render object whose every answer a test sets. Quads by default: four
// 24-byte vertices per primitive.
class TestObject : public RenderObject {
public:
    TestObject(eng::Texture2D* texture, eng::GLProgram* program, int quads = 1) {
        setTexture(0, texture, Rectangle{});
        setShader(program);
        setQuads(quads);
    }
    void setQuads(int quads) {
        vertices = quads * 4;
        primitives = quads;
        data.assign(static_cast<size_t>(vertices) * size, 0);
    }
    const void* vertexData() override { return data.empty() ? nullptr : data.data(); }
    int vertexCount() override { return vertices; }
    int vertexSize() override { return size; }
    const uint16_t* indexData() override { return indices.empty() ? nullptr : indices.data(); }
    int primitiveCount() override { return primitives; }
    const Rectangle* scissorRect() override { return hasClip ? &clip : nullptr; }
    int getFloatUniformNum() override { return floatCount; }
    const char* getFloatUniformKey1() override { return floatKey.c_str(); }
    float getFloatUniformValue1() override { return floatValue; }
    void setDynamic(bool on) { dynamic_ = on; }

    int size = 24;
    int vertices = 4;
    int primitives = 1;
    std::vector<uint8_t> data;
    std::vector<uint16_t> indices;
    bool hasClip = false;
    Rectangle clip;
    int floatCount = 0;
    std::string floatKey;
    float floatValue = 0;
};

// A headless view of the given size for the test's life.
class GLTest : public ::testing::Test {
protected:
    explicit GLTest(int width = 16, int height = 16) : width_(width), height_(height) {}
    void SetUp() override {
        std::string error;
        view_ = eng::GLView::createHeadless(width_, height_, &error);
        ASSERT_NE(view_, nullptr) << "headless GL view: " << error;
        eng::GLView::setShared(view_.get());
    }
    void TearDown() override {
        eng::FrameDriver::destroy();
        eng::AutoreleasePool::current().drain();
        eng::GLView::setShared(nullptr);
        view_.reset();
    }
    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(view_->readPixels(&pixels));
        return pixels;
    }
    int width_, height_;
    std::unique_ptr<eng::GLView> view_;
};

}  // namespace rendertest
