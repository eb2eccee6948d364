/*
 * Gathers the quads of all label children into one array and queues them as a single draw. The
 * font arrives through the loader's listener: onFontLoaded sets the texture, ends the waiting
 * state and gives the font to the labels, while labels added later get it in addChild. Every
 * visible visit rebuilds labels_ from the children; once the font is there, it assigns the ranges
 * afresh and copies each label's quads, transformed, into its range. Labels are not visited
 * themselves, so they draw only through this store.
 */
#include "text/CCArtFontBatchNode.h"

#include <GLES2/gl2.h>

#include "diag/Log.h"
#include "eng/RenderSink.h"
#include "eng/ShaderCache.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"
#include "text/ArtFontGlyphs.h"
#include "text/QuadTransform.h"
#include "text/CCLabelArtFont.h"

namespace {

// Visible along the chain from node up to (not including) top.
bool VisibleUpTo(const eng::Node* node, const eng::Node* top) {
    // The batch itself is left out because visit has already returned if it is hidden. A hidden
    // node anywhere between hides the label.
    for (; node && node != top; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

}  // namespace

CCArtFontBatchNode* CCArtFontBatchNode::createWithSpriteFile(const std::string& path) {
    auto* batch = new CCArtFontBatchNode();
    batch->setBlendFunc(eng::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    batch->quads_.reserve(kInitialQuads);
    batch->loader_ = std::make_unique<CCResCspriteLoader>(path, new ArtFontListener<CCArtFontBatchNode>(batch),
                                                          CCLabelArtFont::kLoadPriority);
    batch->autorelease();
    return batch;
}

CCArtFontBatchNode::~CCArtFontBatchNode() {
    // The loader's listener holds a bare pointer to this batch, so the loader goes before the
    // labels and font that onFontLoaded works on.
    loader_.reset();
    for (CCLabelArtFont* label : labels_) {
        // A label that has moved to another batch keeps its pointer to that one.
        if (label->getBatch() == this) label->setBatch(nullptr);
    }
    if (font_) font_->release();
}

void CCArtFontBatchNode::onFontLoaded(CCResCsprite* font) {
    if (font_ == font) return;
    font->retain();
    if (font_) font_->release();
    font_ = font;
    waiting_ = false;
    setTexture(font->GetFirstTexture2D());
    // Children may have left since the last visit, so the list is rebuilt before the font is
    // handed out.
    collectLabels();
    for (CCLabelArtFont* label : labels_) label->useFont(font);
}

void CCArtFontBatchNode::addChild(eng::Node* child, int z, int tag) {
    if (!child) {
        CCLog(1, "assertion failed:(%s) %s", "child != NULL", "child should not be null");
        return;
    }
    auto* label = dynamic_cast<CCLabelArtFont*>(child);
    if (!label) {
        CCLog(1, "assertion failed:(%s) %s", "dynamic_cast<CCLabelArtFont*>(child) != NULL",
              "CCSpriteBatchNode only supports CCLabelArtFont as children");
        // Into the node tree only: it is drawn as an ordinary child, never as a label.
        eng::Node::addChild(child, z, tag);
        return;
    }
    eng::Node::addChild(child, z, tag);
    label->setBatch(this);
    // Before the font has loaded there is nothing to give; onFontLoaded then reaches this label
    // through labels_.
    if (font_) label->useFont(font_);
    collectLabels();
}

void CCArtFontBatchNode::collectLabels() {
    labels_.clear();
    for (eng::Node* child : children_) {
        if (auto* label = dynamic_cast<CCLabelArtFont*>(child)) labels_.push_back(label);
    }
}

void CCArtFontBatchNode::UpdateArtFontQuadsNum(CCLabelArtFont* label, int count) {
    // Each range starts where the one before ends.
    int index = 0;
    // The new count stands in for the label's own. With counts 3, 2, 4 and the second label going
    // to 5, the ranges start at 0, 3 and 8 and the store needs 12 quads. It only grows here; visit
    // sets the exact size.
    for (CCLabelArtFont* each : labels_) {
        each->setAtlasIndex(index);
        index += each == label ? count : each->getQuadCount();
    }
    if (quads_.size() < static_cast<size_t>(index)) quads_.resize(static_cast<size_t>(index));
}

void CCArtFontBatchNode::visit(const eng::Mat4& parentTransform) {
    if (!isVisible()) return;
    const eng::Mat4 transform = parentTransform * nodeToParentTransform();
    // Ordinary children draw as themselves; the labels draw through the store.
    labels_.clear();
    for (eng::Node* child : children_) {
        if (auto* label = dynamic_cast<CCLabelArtFont*>(child)) {
            labels_.push_back(label);
        } else {
            child->visit(transform);
        }
    }
    // Ordinary children have already been drawn by now; only the labels wait for the font.
    if (waiting_) return;
    int total = 0;
    for (CCLabelArtFont* label : labels_) {
        label->setAtlasIndex(total);
        total += label->getQuadCount();
    }
    if (quads_.size() != static_cast<size_t>(total)) quads_.resize(static_cast<size_t>(total));
    for (CCLabelArtFont* label : labels_) {
        const int count = label->getQuadCount();
        const eng::V3F_C4B_T2F_Quad* source = label->getQuadPtr();
        eng::V3F_C4B_T2F_Quad* target = quads_.data() + label->getAtlasIndex();
        if (!VisibleUpTo(label, this)) {
            // Collapsed to the origin: nothing drawn, the range kept.
            for (int i = 0; i < count; ++i) target[i] = eng::V3F_C4B_T2F_Quad{};
            continue;
        }
        const eng::Mat4 place = label->placeIn(transform);
        for (int i = 0; i < count; ++i) {
            TransformQuad(place, source[i], &target[i]);
        }
    }
    eng::RenderSink* sink = eng::RenderSink::current();
    eng::GLProgram* program = eng::ShaderCache::shared().programForKey(eng::kShaderPositionTextureColorNMVP);
    if (!sink || !program || !getTexture() || quads_.empty()) return;
    // The sink gets a pointer to drawn_, which points into quads_. Both are members, so they
    // outlast this call, but resizing quads_ can move the data that drawn_.quads points at.
    drawn_ = eng::QuadDraw{};
    drawn_.quads = quads_.data();
    drawn_.quadCount = static_cast<int>(quads_.size());
    drawn_.texture = getTexture();
    drawn_.program = program;
    drawn_.blend = getBlendFunc();
    sink->queueQuads(&drawn_);
}
