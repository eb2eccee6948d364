#pragma once
// A small, tolerant mark-up parser for rich labels: it turns text with
// elements such as <font color='#FF0000'>red</font> into a flat list of
// segments, each carrying a copy of the elements that enclose it.

#include <cstddef>
#include <string>
#include <vector>

class CCMiniHtmlParser {
public:
    struct Attr {
        std::string name, value;
    };
    // One element: its name and its attributes in document order.
    struct Atom {
        std::string name;
        std::vector<Attr> attrs;
    };
    enum Kind { kText = 0, kLineBreak = 1 };
    // One segment: a text run (kText) or a line break (kLineBreak, text is the
    // break's own "<br>" or "<br/>"), with the open elements outermost first.
    struct Data {
        int kind = kText;
        std::string text;
        std::vector<Atom> elements;
    };

    // Runs, names and values longer than this are cut at a character boundary.
    static constexpr size_t kMaxRunBytes = 8191;
    // A "<" met this deep is plain text, so nesting never grows the stack.
    static constexpr size_t kMaxDepth = 64;

    // Parses text; the result stays valid until the next Parse. Malformed
    // elements fall back to plain text; nothing here fails.
    const std::vector<Data>& Parse(const std::string& text);

    // Whether the last Parse stopped early because it had examined as many
    // characters as it may (4 x the length + 65,536): a failed element is
    // re-read as plain text by its parent, which is exponential in the depth.
    bool budgetSpent() const { return spent_; }

private:
    static constexpr size_t kFailed = static_cast<size_t>(-1);
    static constexpr size_t kAbort = static_cast<size_t>(-2);

    size_t parseRuns(size_t pos, bool inElement);
    size_t readElement(size_t pos);
    size_t readAttribute(size_t pos, Atom& atom);
    size_t readName(size_t pos, std::string* name);
    size_t skipBlanks(size_t pos);
    size_t breakLength(size_t pos) const;
    void emitRun(size_t begin, size_t end, size_t insertAt);
    void emit(int kind, std::string text, size_t insertAt);
    bool spend();

    const std::string* text_ = nullptr;
    size_t budget_ = 0;
    bool spent_ = false;
    std::vector<Atom> stack_;
    std::vector<Data> result_;
};

// Cuts text to at most max bytes, never inside a UTF-8 character.
std::string cutAtCharacter(const std::string& text, size_t max);
