#pragma once
// The terrain's description and its grid records, as the map file gives them,
// and the names of the files a cell is drawn from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One terrain grid record: 16 bytes in the map file.
struct SGridInfo {
    uint16_t x = 0;  // column, 1-based
    uint16_t y = 0;  // row, 1-based
    uint16_t layers[4] = {0, 0, 0, 0};  // brush ids, 1-based; 0 ends the list
    uint32_t flags = 0;  // bit 0 or 1: a slice picture; bit 1: ".jpg", else ".csprite"
};

struct SGlobalTerrainData {
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t cellSize = 0;
    int32_t quarterCell = 0;
    float originX = 0, originY = 0;
    int32_t flags = 1;  // bit 0 set: slice rows numbered as stored; clear: from the other end
    std::string nameInfix;
    std::string slicePrefix;
    std::string brushPrefix;
    std::vector<std::string> brushNames;

    // Longest name a built file name may have.
    static constexpr size_t kMaxNameLength = 255;

    // The slice picture of the record at (x, y) as a virtual path; none when
    // the name would be longer than kMaxNameLength.
    std::optional<std::string> generateSliceName(int x, int y, uint32_t recordFlags) const;
    // The alpha map of the cell at (x, y) as a virtual path; none when too long.
    std::optional<std::string> generateAlphamap(int x, int y) const;
    // Brush i (1-based) as a virtual path; none outside the list.
    std::optional<std::string> getTexbrushName(int i) const;
};

// Splits text at sep; empty pieces are kept.
std::vector<std::string> SplitText(const std::string& text, char sep);

// A name from a map as a virtual path: joined to "/" and normalised, so "."
// parts drop out and ".." never climbs above "/".
std::string MapVirtualPath(const std::string& name);

// A columns x rows array of pointers, zeroed on Allocate; (x, y) is at x + columns * y.
template <class T>
class Array2d {
public:
    void Allocate(int columns, int rows) {
        if (columns < 0 || rows < 0) columns = rows = 0;
        columns_ = columns;
        rows_ = rows;
        cells_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), nullptr);
    }
    bool isValidIndex(int x, int y) const { return x >= 0 && y >= 0 && x < columns_ && y < rows_; }
    T*& at(int x, int y) { return cells_[static_cast<size_t>(x) + static_cast<size_t>(columns_) * y]; }
    T* get(int x, int y) const { return isValidIndex(x, y) ? cells_[static_cast<size_t>(x) + static_cast<size_t>(columns_) * y] : nullptr; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

private:
    int columns_ = 0, rows_ = 0;
    std::vector<T*> cells_;
};
