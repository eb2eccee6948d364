/*
 * Turns mark-up into child nodes placed line by line. Changing the text, default font or size only
 * marks the label dirty; the layout runs at the next update, or earlier when a getter needs the
 * pieces. It drops the old pieces, parses the text, gathers each segment's settings from its
 * elements, and places pictures and text at one shared cursor that moves right and down. Pieces
 * first hang from the top of their line, and nextLine then shifts them to their alignment, so a
 * line is finished only once nextLine has run.
 */
#include "ui/CCControlRichLabel.h"

#include <algorithm>
#include <cmath>

#include "eng/FrameDriver.h"
#include "eng/Sprite.h"
#include "eng/TextLabel.h"
#include "sprite/CCResSpriteAnimate.h"
#include "sprite/CCSpriteUI.h"
#include "text/CCLabelFTC.h"
#include "ui/ValueForms.h"

namespace {

// Shared by every rich label: a layout never runs inside another.
CCMiniHtmlParser& sharedParser() {
    static CCMiniHtmlParser parser;
    return parser;
}

// Bytes of the character at p (never past the end) and whether it takes
// width: a stray continuation byte is one byte of no width.
size_t characterLength(const std::string& s, size_t p, bool* counts) {
    // The lead byte tells the length: 0xE4 announces three bytes. A character cut short at the end
    // of the string gets only the bytes that are left.
    const unsigned char c = static_cast<unsigned char>(s[p]);
    size_t length = 1;
    *counts = true;
    if ((c & 0xC0) == 0x80) *counts = false;
    else if ((c & 0xE0) == 0xC0) length = 2;
    else if ((c & 0xF0) == 0xE0) length = 3;
    else if ((c & 0xF8) == 0xF0) length = 4;
    else if ((c & 0xFC) == 0xF8) length = 5;
    else if ((c & 0xFE) == 0xFC) length = 6;
    return std::min(length, s.size() - p);
}

eng::Color3B rgbOf(uint32_t color) {
    // The top byte is dropped: 0xFFFF8000 gives 255, 128, 0.
    return eng::Color3B{static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                        static_cast<uint8_t>(color)};
}

// Colour attributes are written "#RRGGBB": the first character is dropped.
uint32_t attributeColor(const std::string& value) {
    // An empty value is passed on as it is, because substr(1) on an empty string throws.
    return ui::parseColor(value.empty() ? value : value.substr(1));
}

// The integer part of a picture's width or height, kept to what the layout's
// integer cursor can hold.
float boxSide(const std::string& value) {
    // "33.7" gives 33. Zero, negative and not-a-number values all fail the comparison below and
    // give 0.
    const float side = std::trunc(ui::parseReal(value));
    return side > 0 ? std::min(side, 65536.0f) : 0;
}

std::string withoutNewlines(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

}  // namespace

// The look of one segment. Each segment starts from these defaults and the label's default font,
// so nothing carries over from the segment before.
struct CCControlRichLabel::RunSettings {
    uint32_t color = 0xFFFFFFFF;
    std::string fontName;
    float fontSize = 12;
    int weight = 400;
    bool shadow = false;
    uint32_t shadowColor = 0xFF000000;
    float shadowSize = 1, shadowOpacity = 1;
    bool stroke = false;
    uint32_t strokeColor = 0xFF000000;
    float strokeSize = 1;
    int hAlign = HF_LEFT_ALIGNED;
    int vAlign = VF_CENTER_ALIGNED;
    std::string link;
    bool ftc = false;
};

CCControlRichLabel* CCControlRichLabel::create(float w, float h, const std::string& text) {
    auto* label = new CCControlRichLabel();
    label->init(eng::Size{w, h}, text);
    label->autorelease();
    return label;
}

bool CCControlRichLabel::init(eng::Size size, const std::string& text) {
    setContentSize(size.width, size.height);
    if (!text.empty()) setString(text);
    return true;
}

// A given target is overwritten. Only the settings and the text are copied, not the placed nodes;
// the copy is left dirty and builds its own pieces.
CCControlRichLabel* CCControlRichLabel::clone(CCControlRichLabel* target) const {
    CCControlRichLabel* copy = target ? target : create(0, 0, std::string());
    copy->setContentSize(getContentSize().width, getContentSize().height);
    copy->setAnchorPoint(getAnchorPoint().x, getAnchorPoint().y);
    copy->setPosition(getPosition().x, getPosition().y);
    copy->setVisible(isVisible());
    copy->setTag(getTag());
    copy->setEnabled(isEnabled());
    copy->setTouchPriority(touchPriority());
    copy->lineSpacing_ = lineSpacing_;
    copy->padding_ = padding_;
    copy->setDefaultFontName(defaultFontName_);
    copy->setDefaultFontSize(defaultFontSize_);
    copy->setString(text_);
    return copy;
}

CCControlRichLabel::CCControlRichLabel() { scheduleUpdate(); }

CCControlRichLabel::~CCControlRichLabel() {
    unscheduleUpdate();
    // Gives back the reference that place took on each piece.
    clearSubControls();
}

void CCControlRichLabel::setString(const std::string& text) {
    text_ = text;
    cursorX_ = padding_;
    // Set even when the text is the same, so setting it again forces a new layout.
    dirty_ = true;
}

void CCControlRichLabel::setDefaultFontName(const std::string& name) {
    if (name == defaultFontName_) return;
    defaultFontName_ = name;
    dirty_ = true;
}

void CCControlRichLabel::setDefaultFontSize(float size) {
    if (size == defaultFontSize_) return;
    defaultFontSize_ = size;
    dirty_ = true;
}

void CCControlRichLabel::setContentSize(float w, float h) {
    Node::setContentSize(w, h);
    dirty_ = true;
}

// The node belongs to the label and is released at the next layout, so a caller that wants to keep
// it longer must retain it.
eng::Node* CCControlRichLabel::getSubControlByIndex(int index) {
    refreshRichlabel();
    if (index < 0 || static_cast<size_t>(index) >= subs_.size()) return nullptr;
    return subs_[static_cast<size_t>(index)].node;
}

eng::Node* CCControlRichLabel::getSubControlByName(const std::string& text) {
    refreshRichlabel();
    // Pieces wrapped from one run all carry the whole run's text, so this finds the first of them.
    // Pictures have empty text.
    for (const SubCtrlInfo& info : subs_) {
        if (info.text == text) return info.node;
    }
    return nullptr;
}

std::string CCControlRichLabel::getTextByIndex(int index) {
    refreshRichlabel();
    if (index < 0 || static_cast<size_t>(index) >= subs_.size()) return std::string();
    return subs_[static_cast<size_t>(index)].text;
}

eng::Size CCControlRichLabel::getRenderSize() {
    refreshRichlabel();
    return eng::Size{static_cast<float>(widestLine_ + 4), getContentSize().height - cursorY_ + 4};
}

void CCControlRichLabel::update(float) { refreshRichlabel(); }

void CCControlRichLabel::refreshRichlabel() {
    if (dirty_) doParseAndLayout();
}

void CCControlRichLabel::clearSubControls() {
    for (SubCtrlInfo& info : subs_) {
        info.node->removeFromParent();
        info.node->release();
    }
    subs_.clear();
}

void CCControlRichLabel::doParseAndLayout() {
    clearSubControls();
    // Cleared before any piece is made, so a change that arrives during the layout leaves the
    // label dirty for the next refresh.
    dirty_ = false;
    ++layoutCount_;
    firstItem_ = 0;
    lineHeight_ = 0;
    widestLine_ = padding_;
    cursorX_ = padding_;
    // Vertical positions count up from the bottom, so the layout starts near the top of the box
    // and lowers the cursor line by line.
    cursorY_ = static_cast<int>(getContentSize().height - static_cast<float>(padding_) + 3);

    // Copied: a piece's creation may reach script code that lays out another label.
    const std::vector<CCMiniHtmlParser::Data> segments = sharedParser().Parse(text_);
    for (const CCMiniHtmlParser::Data& segment : segments) {
        if (segment.kind == CCMiniHtmlParser::kLineBreak) {
            nextLine();
            continue;
        }
        RunSettings run;
        run.fontName = defaultFontName_;
        run.fontSize = defaultFontSize_;
        // Elements apply in order and a later one overrides an earlier one. A picture is placed as
        // soon as it is met, with the alignment set so far, and ahead of the segment's text.
        for (const CCMiniHtmlParser::Atom& atom : segment.elements) {
            if (atom.name == "img" || atom.name == "sprite") {
                appendSprite(atom, run, false);
            } else if (atom.name == "animation") {
                appendSprite(atom, run, true);
            } else {
                applyElement(atom, run);
            }
        }
        // Links are drawn as their text until the label gets link buttons.
        appendText(run.link.empty() ? withoutNewlines(segment.text) : segment.text, run);
    }
    // Closes the last line, which would otherwise keep its unaligned positions and be left out of
    // the render size.
    nextLine();
}

void CCControlRichLabel::applyElement(const CCMiniHtmlParser::Atom& atom, RunSettings& run) {
    // Gives the first attribute of that name. The flag tells a missing attribute from an empty
    // one, so a missing one can leave the setting as it was.
    auto attr = [&atom](const char* name, bool* present = nullptr) -> std::string {
        for (const CCMiniHtmlParser::Attr& a : atom.attrs) {
            if (a.name == name) {
                if (present) *present = true;
                return a.value;
            }
        }
        if (present) *present = false;
        return std::string();
    };
    bool has = false;
    if (atom.name == "b") {
        run.weight = 700;
    } else if (atom.name == "font") {
        const std::string name = attr("name", &has);
        // A font element without a name goes back to the label's default face, while its missing
        // colour, size or ftc changes nothing.
        run.fontName = has ? name : defaultFontName_;
        const std::string color = attr("color", &has);
        if (has) run.color = attributeColor(color);
        const std::string size = attr("size", &has);
        if (has) run.fontSize = ui::parseReal(size);
        const std::string ftc = attr("ftc", &has);
        if (has) run.ftc = ui::parseBoolean(ftc);
    } else if (atom.name == "shadow") {
        run.shadow = true;
        const std::string color = attr("color", &has);
        if (has) run.shadowColor = attributeColor(color);
        const std::string size = attr("size", &has);
        if (has) run.shadowSize = ui::parseReal(size);
        const std::string opacity = attr("opacity", &has);
        if (has) run.shadowOpacity = ui::parseReal(opacity);
    } else if (atom.name == "stroke") {
        run.stroke = true;
        const std::string color = attr("color", &has);
        if (has) run.strokeColor = attributeColor(color);
        const std::string size = attr("size", &has);
        if (has) run.strokeSize = ui::parseReal(size);
    } else if (atom.name == "a") {
        run.link = attr("href");
    } else if (atom.name == "hori_alignment") {
        // An unknown value leaves the alignment unchanged; the same holds for the vertical one
        // below.
        const std::string value = attr("value");
        if (value == "left") run.hAlign = HF_LEFT_ALIGNED;
        else if (value == "right") run.hAlign = HF_RIGHT_ALIGNED;
        else if (value == "center" || value == "centre") run.hAlign = HF_CENTER_ALIGNED;
    } else if (atom.name == "vert_alignment") {
        const std::string value = attr("value");
        if (value == "top") run.vAlign = VF_TOP_ALIGNED;
        else if (value == "bottom") run.vAlign = VF_BOTTOM_ALIGNED;
        else if (value == "center" || value == "centre") run.vAlign = VF_CENTER_ALIGNED;
    }
}

eng::Node* CCControlRichLabel::buildText(const std::string& text, const RunSettings& run) {
    // This kind of label takes the run's own face and size. The engine-wide overrides below do not
    // reach it, and neither does the run's weight.
    if (run.ftc) {
        CCLabelFTC* label = CCLabelFTC::create(text, run.fontName, run.fontSize);
        label->setFontFillColor(rgbOf(run.color));
        label->setOpacity(255);
        if (run.stroke) label->enableStroke(rgbOf(run.strokeColor), run.strokeSize);
        else label->disableStroke();
        if (run.shadow) label->enableShadow(rgbOf(run.shadowColor), run.shadowSize, run.shadowOpacity);
        else label->disableShadow();
        return label;
    }
    // The engine-wide overrides replace the face, size and weight of TrueType text.
    const eng::FrameDriver* driver = eng::FrameDriver::shared();
    const std::string& font = driver->customFontType.empty() ? run.fontName : driver->customFontType;
    const float size = driver->customFontSize > 0 ? static_cast<float>(driver->customFontSize) : run.fontSize;
    const int weight = driver->customFontWeight > 0 ? driver->customFontWeight : run.weight;
    eng::TextLabel* label = eng::TextLabel::create(text, font, size, weight);
    if (run.stroke) label->enableStroke(rgbOf(run.strokeColor), run.strokeSize);
    if (run.shadow) label->enableShadow(rgbOf(run.shadowColor), run.shadowSize, run.shadowOpacity);
    label->setColor(rgbOf(run.color));
    return label;
}

// Cuts the run into pieces that fit the rest of the line. Each pass estimates how many characters
// fit, builds a label, shortens it if it measures too wide, and places it. The line is not broken
// here after a piece; the next pass finds no room and does that.
void CCControlRichLabel::appendText(const std::string& text, const RunSettings& run) {
    const float width = getContentSize().width;
    const float charWidth = run.fontSize;
    size_t pos = 0;
    bool retried = false;
    while (pos < text.size()) {
        // Estimate with the font size; only the built label is measured.
        float free = width - static_cast<float>(cursorX_);
        const float freeWidth = free;
        size_t end = pos;
        int characters = 0;
        while (end < text.size()) {
            bool counts = false;
            const size_t length = characterLength(text, end, &counts);
            if (counts) {
                // With 100 points free and font size 12, eight characters are taken: they use 96,
                // and the 4 left are too few for a ninth.
                if (!(charWidth < free)) break;
                free -= charWidth;
                ++characters;
            }
            end += length;
        }
        // The first failure opens a new line and tries again. A second in a row drops the rest of
        // the run, so the loop ends even when the label is narrower than one character.
        if (characters == 0) {
            if (retried || cursorX_ == padding_) {
                if (retried) return;  // fits nowhere: the rest is not shown
            }
            retried = true;
            nextLine();
            continue;
        }
        retried = false;
        std::string piece = text.substr(pos, end - pos);
        eng::Node* node = buildText(piece, run);
        float built = node->getContentSize().width;
        if (built > freeWidth && built > 0) {
            // Rounded up, so the rebuilt piece fits.
            const int drop = static_cast<int>(std::ceil((built - freeWidth) / (built / characters)));
            // At least one character must stay, or pos would not advance. A single character that
            // is too wide is therefore kept as it is.
            if (drop > 0 && drop < characters) {
                for (int i = 0; i < drop; ++i) {
                    // Steps back over continuation bytes and then drops the lead byte too, so a
                    // character is removed whole: one of three bytes takes three off the piece.
                    size_t back = piece.size();
                    while (back > 0 && (static_cast<unsigned char>(piece[back - 1]) & 0xC0) == 0x80) --back;
                    piece.resize(back > 0 ? back - 1 : 0);
                }
                // The characters cut off become the start of the next piece.
                end = pos + piece.size();
                node = buildText(piece, run);
            }
        }
        SubCtrlInfo info;
        info.kind = RT_TEXT;
        info.text = text;
        info.node = node;
        info.hAlign = run.hAlign;
        info.vAlign = run.vAlign;
        info.size = node->getContentSize();
        node->setAnchorPoint(0, 0);
        // The position set by place is meant as the piece's bottom-left corner.
        node->setIgnoreAnchorPointForPosition(true);
        place(info);
        pos = end;
    }
}

void CCControlRichLabel::appendSprite(const CCMiniHtmlParser::Atom& atom, const RunSettings& run, bool animated) {
    std::string file, frame;
    float w = 0, h = 0;
    for (const CCMiniHtmlParser::Attr& a : atom.attrs) {
        if (a.name == "name") file = a.value;
        else if (a.name == (animated ? "anim" : "image")) frame = a.value;
        else if (a.name == "width") w = boxSide(a.value);
        else if (a.name == "height") h = boxSide(a.value);
    }
    eng::Node* node = nullptr;
    if (animated) {
        CCSpriteUI* sprite = CCSpriteUI::create();
        // If no animation is created, the sprite still takes its box, so the pieces after it keep
        // their places.
        if (CCResSpriteAnimate* animate = CCResSpriteAnimate::create(file.c_str(), frame.c_str())) {
            sprite->runAction(animate);
        }
        sprite->setAnchorPoint(0, 0);
        sprite->setContentSize(w, h);
        node = sprite;
    } else {
        // The box is fixed by width and height, so the picture's arrival needs no new layout.
        CCSpriteUI* sprite = CCSpriteUI::createWithResCSpriteLoader(file.c_str(), frame.c_str());
        // A failed load gives an empty sprite, because place needs a node to retain and add.
        node = sprite ? static_cast<eng::Node*>(sprite) : static_cast<eng::Node*>(CCSpriteUI::create());
        node->setAnchorPoint(0, 0);
    }
    // A picture wider than the room left moves to a new line. It is placed there even if it is
    // wider than the whole line.
    if (w > getContentSize().width - static_cast<float>(cursorX_)) nextLine();
    SubCtrlInfo info;
    info.kind = animated ? RT_ANIMSPRITE : RT_SPRITE;
    info.node = node;
    info.hAlign = run.hAlign;
    info.vAlign = run.vAlign;
    info.size = eng::Size{w, h};
    place(info);
}

void CCControlRichLabel::place(SubCtrlInfo info) {
    // Balanced by the release in clearSubControls; subs_ holds this reference besides the
    // parent's.
    info.node->retain();
    // The cursor marks the top of the line, so the height is taken off: cursor 103 and height 20
    // give y = 83.
    info.node->setPosition(static_cast<float>(cursorX_), static_cast<float>(cursorY_) - info.size.height);
    addChild(info.node, info.node->getZOrder());
    lineHeight_ = std::max(lineHeight_, static_cast<int>(info.size.height));
    cursorX_ += static_cast<int>(info.size.width);
    subs_.push_back(std::move(info));
}

// Aligns the pieces placed since the last call, then moves the cursor to the start of the next
// line. The shifts need the line's full width and height, which are known only now.
void CCControlRichLabel::nextLine() {
    float sum = 0;
    for (size_t i = firstItem_; i < subs_.size(); ++i) sum += subs_[i].size.width;
    if (firstItem_ < subs_.size()) {
        const float width = getContentSize().width;
        const float room = width - sum - 2 * static_cast<float>(padding_);
        // The first piece decides the horizontal alignment of the whole line, while each piece
        // keeps its own vertical one.
        const int hAlign = subs_[firstItem_].hAlign;
        // With width 200, pieces adding up to 120 and padding 10, the room is 60: centred lines
        // move by 30, right-aligned ones by 60.
        const float offset = hAlign == HF_CENTER_ALIGNED ? room / 2 : hAlign == HF_RIGHT_ALIGNED ? room : 0;
        for (size_t i = firstItem_; i < subs_.size(); ++i) {
            SubCtrlInfo& info = subs_[i];
            eng::Vec2 p = info.node->getPosition();
            // An overfull line has negative room and stays at the left padding.
            if (offset > 0) p.x += offset;
            const float spare = static_cast<float>(lineHeight_) - info.size.height;
            if (info.vAlign == VF_BOTTOM_ALIGNED) p.y -= spare;
            else if (info.vAlign == VF_CENTER_ALIGNED) p.y -= spare / 2;
            info.node->setPosition(p.x, p.y);
        }
    }
    // Read before the reset below, while the cursor still marks the line's right end without the
    // alignment shift.
    widestLine_ = std::max(widestLine_, cursorX_);
    cursorX_ = padding_;
    const int gap = lineSpacing_ <= 3 ? 0 : lineSpacing_ - 8;
    cursorY_ -= lineHeight_ + gap;
    // A line without height, such as a second break in a row, still moves down by the line
    // spacing.
    if (lineHeight_ == 0) cursorY_ -= lineSpacing_;
    lineHeight_ = 0;
    // The next line begins with the next piece to be placed, so finished pieces are not shifted
    // again.
    firstItem_ = subs_.size();
}
