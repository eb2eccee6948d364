#pragma once
// A control showing a short piece of mark-up: text runs in their own fonts,
// colours, outlines and shadows, still and animated pictures from packed
// sprite files, and line breaks, laid out in lines that wrap at the content
// width. It lays itself out at most once a frame, in its scheduled update.
#include <string>
#include <vector>

#include "eng/ControlBase.h"
#include "ui/CCMiniHtmlParser.h"

// Kinds of placed pieces (RT_SPLIT and RT_SPECIAL are never produced).
enum RichTextType { RT_TEXT = 0, RT_LINK = 1, RT_SPRITE = 2, RT_ANIMSPRITE = 3, RT_SPLIT = 4, RT_SPECIAL = 5 };
enum RichTextHoriAligned { HF_LEFT_ALIGNED = 0, HF_RIGHT_ALIGNED = 1, HF_CENTER_ALIGNED = 2 };
enum RichTextVertAligned { VF_TOP_ALIGNED = 0, VF_BOTTOM_ALIGNED = 1, VF_CENTER_ALIGNED = 2 };
// Exported for scripts; they select nothing yet.
enum RichLabelMode { RLM_ALL = 0, RLM_TEXT = 1 };
enum RichLabelSpecialType { ST_NONE = 0, ST_FLY_BUTTON = 1 };

class CCControlRichLabel : public eng::ControlBase {
public:
    // One placed piece.
    struct SubCtrlInfo {
        int kind = RT_TEXT;
        std::string text;  // the whole run the piece came from; empty for pictures
        eng::Node* node = nullptr;  // retained
        std::string link;
        int hAlign = HF_LEFT_ALIGNED;
        int vAlign = VF_CENTER_ALIGNED;
        eng::Size size;
    };

    // Autoreleased; content size w x h, and the mark-up when not empty.
    static CCControlRichLabel* create(float w, float h, const std::string& text);
    ~CCControlRichLabel() override;
    const char* ScriptTypeName() const override { return "CCControlRichLabel"; }

    // Sets the content size, and the text when it is not empty.
    bool init(eng::Size size, const std::string& text);
    // A label (target, or a new autoreleased one) with this one's size, line
    // spacing, padding, default font and text; it lays itself out anew.
    CCControlRichLabel* clone(CCControlRichLabel* target = nullptr) const;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Stored; they take effect at the next layout.
    void setLineSpacing(int spacing) { lineSpacing_ = spacing; }
    int getLineSpacing() const { return lineSpacing_; }
    void setPadding(int padding) { padding_ = padding; }
    int getPadding() const { return padding_; }
    void setDefaultFontName(const std::string& name);
    const std::string& getDefaultFontName() const { return defaultFontName_; }
    void setDefaultFontSize(float size);
    float getDefaultFontSize() const { return defaultFontSize_; }
    void setContentSize(float w, float h);
    void needsLayout() override { dirty_ = true; }
    bool isDirty() const { return dirty_; }

    // The i-th placed node (from 0), or null; lays out first when dirty.
    eng::Node* getSubControlByIndex(int index);
    // The first placed node whose run text is text, or null.
    eng::Node* getSubControlByName(const std::string& text);
    // The run text of the i-th piece ("" when out of range).
    std::string getTextByIndex(int index);
    const std::vector<SubCtrlInfo>& subControls() { refreshRichlabel(); return subs_; }
    // (widest line + 4, content height - lowest line + 4), laying out first when dirty.
    eng::Size getRenderSize();
    // Layouts made so far.
    int getLayoutCount() const { return layoutCount_; }

    // The label itself takes no touch; its pieces do.
    bool touchBegan(eng::Touch*) override { return false; }
    void update(float dt) override;
    // Lays out again now when dirty.
    void refreshRichlabel();

private:
    struct RunSettings;
    CCControlRichLabel();
    void clearSubControls();
    void doParseAndLayout();
    void applyElement(const CCMiniHtmlParser::Atom& atom, RunSettings& run);
    void appendText(const std::string& text, const RunSettings& run);
    void appendSprite(const CCMiniHtmlParser::Atom& atom, const RunSettings& run, bool animated);
    void place(SubCtrlInfo info);
    void nextLine();
    eng::Node* buildText(const std::string& text, const RunSettings& run);

    int lineSpacing_ = 3;
    int padding_ = 0;
    bool dirty_ = false;
    std::string text_;
    std::string defaultFontName_ = "Helvetica";
    float defaultFontSize_ = 12;
    int lineHeight_ = 0, widestLine_ = 0, cursorX_ = 0, cursorY_ = 0;
    size_t firstItem_ = 0;
    std::vector<SubCtrlInfo> subs_;
    int layoutCount_ = 0;
};
