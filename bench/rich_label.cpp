// Rich-label mark-up: parsing a 4 KB chat log against a memchr scan of the same
// bytes for "<"; parsing 20,000 unclosed <b> against as much plain text; and
// laying the chat log out under fixed metrics against building the same final
// pieces directly (labels of the same texts at the same places).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "eng/FontLibrary.h"
#include "eng/GLView.h"
#include "eng/Ref.h"
#include "eng/TextLabel.h"
#include "ui/CCControlRichLabel.h"
#include "ui/CCMiniHtmlParser.h"

namespace {

// About 4 KB: 60 chat lines of a name, a coloured message and now and then a bold word.
std::string ChatLog() {
    std::string text;
    for (int i = 0; text.size() < 4000; ++i) {
        text += "<font color='#FFCC00'>player" + std::to_string(i % 7) + ":</font> ";
        text += (i % 3 == 0) ? "<b>hi</b> there" : "see you";
        text += "<br>";
    }
    return text;
}

void BM_ParseChatLog(benchmark::State& state) {
    const std::string text = ChatLog();
    CCMiniHtmlParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(text).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseChatLog);

// The floor: finding every "<" of the same bytes.
void BM_MemchrScanChatLog(benchmark::State& state) {
    const std::string text = ChatLog();
    for (auto _ : state) {
        size_t count = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p))))) {
            ++count;
            ++p;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MemchrScanChatLog);

void BM_ParseUnclosedBold(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<b>";
    CCMiniHtmlParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(text).size());
}
BENCHMARK(BM_ParseUnclosedBold);

// The baseline of the one above: 60 KB of plain text.
void BM_ParsePlainText(benchmark::State& state) {
    const std::string text(60000, 'x');
    CCMiniHtmlParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(text).size());
}
BENCHMARK(BM_ParsePlainText);

struct GLScope {
    GLScope() {
        std::string error;
        view = eng::GLView::createHeadless(960, 640, &error);
        eng::GLView::setShared(view.get());
        eng::FontLibrary::shared().setFixedMetrics(1);
    }
    ~GLScope() {
        eng::FontLibrary::shared().setFixedMetrics(0);
        eng::AutoreleasePool::current().drain();
        eng::GLView::setShared(nullptr);
    }
    std::unique_ptr<eng::GLView> view;
};

void BM_LayoutChatLog(benchmark::State& state) {
    GLScope gl;
    const std::string text = ChatLog();
    CCControlRichLabel* label = CCControlRichLabel::create(400, 2000, text);
    label->retain();
    label->setDefaultFontSize(12);
    const uint64_t before = eng::FontLibrary::shared().renderCount();
    for (auto _ : state) {
        label->needsLayout();
        benchmark::DoNotOptimize(label->getRenderSize());
        eng::AutoreleasePool::current().drain();
    }
    state.counters["pieces"] = static_cast<double>(label->subControls().size());
    state.counters["label_builds"] = benchmark::Counter(
        static_cast<double>(eng::FontLibrary::shared().renderCount() - before), benchmark::Counter::kAvgIterations);
    label->release();
}
BENCHMARK(BM_LayoutChatLog);

// The floor of the one above: the same final labels built and placed directly.
void BM_BuildSamePiecesDirectly(benchmark::State& state) {
    GLScope gl;
    CCControlRichLabel* label = CCControlRichLabel::create(400, 2000, ChatLog());
    label->retain();
    label->setDefaultFontSize(12);
    struct Piece {
        std::string text;
        int weight;
        eng::Vec2 at;
    };
    std::vector<Piece> pieces;
    for (const auto& info : label->subControls()) {
        auto* text = static_cast<eng::TextLabel*>(info.node);
        pieces.push_back({text->getString(), text->getWeight(), text->getPosition()});
    }
    label->release();
    for (auto _ : state) {
        eng::Node* parent = eng::Node::create();
        for (const Piece& p : pieces) {
            eng::TextLabel* piece = eng::TextLabel::create(p.text, "Helvetica", 12, p.weight);
            piece->setAnchorPoint(0, 0);
            piece->setPosition(p.at.x, p.at.y);
            parent->addChild(piece);
        }
        eng::AutoreleasePool::current().drain();
    }
}
BENCHMARK(BM_BuildSamePiecesDirectly);

}  // namespace

BENCHMARK_MAIN();
