// Descriptions: one statement per line, "#" starts a comment, numbers in
// decimal or 0x hex. The first statement says whether a mesh or a skeleton
// is described; the rest become its chunks.
#include "MeshDescription.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "render/mesh/CCMesh.h"
#include "render/mesh/CCSkeletonSerializer.h"
#include "render/mesh/MeshSerializer.h"

namespace meshtool {
namespace {

// One node of the output tree. The body comes first and the kids follow it inside the chunk. Kids
// are plain pointers: their owners must keep them alive and in place until Write has run.
struct Chunk {
    uint16_t id = 0;
    Bytes body;
    std::vector<Chunk*> kids;
    // When set, this goes into the header as given, while the content is still written in full.
    std::optional<uint32_t> length;  // a replaced length
    // These bytes are outside this chunk's own length but inside its parent's, since Write adds
    // them to the parent's content.
    Bytes tail;                      // bytes written right after the chunk

    void u8(uint8_t v) { body.push_back(v); }
    // Integers are stored low byte first on any host: 0x1234 becomes 34 12.
    void u16(uint16_t v) { body.push_back(static_cast<uint8_t>(v)), body.push_back(static_cast<uint8_t>(v >> 8)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Copies the bit pattern into an integer so that reals get the same byte order as u32.
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    // Text has no length field; the newline alone marks its end. Statements are split at line
    // ends, so their text can't contain one.
    void text(const std::string& s) {
        body.insert(body.end(), s.begin(), s.end());
        body.push_back('\n');
    }
};

// A chunk header takes 6 bytes: a 2-byte id and a 4-byte length. Borrowing a temporary Chunk keeps
// the byte order in one place.
void PutHeader(Bytes& out, uint16_t id, uint32_t length) {
    Chunk c;
    c.u16(id);
    c.u32(length);
    out.insert(out.end(), c.body.begin(), c.body.end());
}

// Builds the content first, since the length must be known before the header goes out. The length
// counts the header itself: a 3-byte body with one kid that has a 2-byte body gives 3 + 8 = 11
// bytes of content and a length of 17. The tail of c is not written here; whoever calls Write has
// to append it.
void Write(const Chunk& c, Bytes& out) {
    Bytes content = c.body;
    for (const Chunk* kid : c.kids) {
        Write(*kid, content);
        content.insert(content.end(), kid->tail.begin(), kid->tail.end());
    }
    PutHeader(out, c.id, c.length.value_or(static_cast<uint32_t>(6 + content.size())));
    out.insert(out.end(), content.begin(), content.end());
}

// Thrown for a bad statement. BuildFromDescription catches it and puts the file name and line
// number in front.
struct Failure {
    std::string reason;
};

// The whole string has to be a number. "0x10" gives 16, while "010" is read in base 10 and gives
// 10. "-0x10" fails, because the decimal parse stops at the x.
bool ParseInt(const std::string& s, long long* out) {
    if (s.empty()) return false;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const bool negative = s[0] == '-';
    char* end = nullptr;
    // The strto functions set errno on overflow but don't clear it, so an old value would make a
    // good number fail.
    errno = 0;
    *out = hex ? static_cast<long long>(std::strtoull(s.c_str() + 2, &end, 16))
               : std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == 0 && !(hex && negative);
}

// Both bounds are inclusive. Callers narrow the result straight away, so the bounds they pass must
// fit the type they cast to.
long long Int(const std::string& s, long long low, long long high, const char* what) {
    long long v = 0;
    if (!ParseInt(s, &v) || v < low || v > high) throw Failure{std::string("bad ") + what + " \"" + s + "\""};
    return v;
}

// Tries an integer first, so hex is taken as a value and not as a bit pattern: "0x10" gives 16.0.
// Anything else, such as "0.5", goes to strtof and must be used up to its last character.
float Real(const std::string& s, const char* what) {
    long long i = 0;
    if (ParseInt(s, &i)) return static_cast<float>(i);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (s.empty() || !end || *end) throw Failure{std::string("bad ") + what + " \"" + s + "\""};
    return v;
}

// What an element type's values are written as.
enum class ValueKind { Real, Short, Byte, None };

// Sets count to the number of values a type takes on a vertex line: type 2 takes three reals, type
// 6 takes two shorts, and types 4 and 9 to 11 take four bytes. Other types take none. PrintValues
// in the report groups types the same way, so the two should change together.
ValueKind KindOf(int type, int* count) {
    if (type >= 0 && type <= 3) return *count = type + 1, ValueKind::Real;
    if (type >= 5 && type <= 8) return *count = type - 4, ValueKind::Short;
    if (type == 4 || (type >= 9 && type <= 11)) return *count = 4, ValueKind::Byte;
    return *count = 0, ValueKind::None;
}

// Instances are made by listing values in this order, so reordering the fields would silently swap
// them. The chunk holds the same five numbers already serialized, and gives "length" and "raw"
// something to act on.
struct Element {
    uint16_t source, type, semantic, offset, index;
    std::unique_ptr<Chunk> chunk;
};

struct Source {
    std::unique_ptr<Chunk> buffer = std::make_unique<Chunk>();
    std::unique_ptr<Chunk> data = std::make_unique<Chunk>();
    // Counts the vertex lines given for this source, from which the vertex count is taken when
    // none is stated.
    int lines = 0;
};

// Collects what the statements say; the bodies of its three chunks stay empty until Assemble. The
// chunks exist from the start so that a replaced length or raw bytes can be attached early.
struct Submesh {
    std::unique_ptr<Chunk> chunk = std::make_unique<Chunk>();
    std::unique_ptr<Chunk> geometry = std::make_unique<Chunk>();
    std::unique_ptr<Chunk> declaration = std::make_unique<Chunk>();
    std::string material;
    std::vector<Element> elements;
    bool inherited = false;  // elements copied from the previous submesh
    // Being ordered by source number, this map also fixes the order in which buffers are written.
    std::map<uint16_t, Source> sources;
    std::vector<uint16_t> indices;
    std::vector<std::unique_ptr<Chunk>> weights;
    // If unset, the counts follow from the data. If set, they are written as stated, and no
    // indices or vertices are added or dropped to match.
    std::optional<uint32_t> vertexCount, indexCount;
};

// Takes a description one statement at a time and turns it into bytes at the end. A derived class
// offers each statement to common() first, then handles its own and calls target() on the chunk it
// touched. That way a later "length" or "raw" line acts on the latest such chunk.
class Builder {
public:
    virtual ~Builder() = default;
    // One statement; throws Failure.
    virtual void statement(const std::vector<std::string>& f) = 0;
    // To be called once, after the last statement: the mesh version appends to chunk bodies, so a
    // second call would repeat content.
    virtual Bytes finish() = 0;

protected:
    // The statements every description has: replaced lengths and raw bytes.
    bool common(const std::vector<std::string>& f) {
        if (f[0] == "length") {
            need(f, 2, 2);
            if (!lengthTarget_) throw Failure{"length: no chunk before it"};
            lengthTarget_->length = static_cast<uint32_t>(Int(f[1], 0, 0xFFFFFFFFll, "length"));
        } else if (f[0] == "chunk") {
            need(f, 3, 3);
            // Writes only a header with the stated length. Content for it has to come from "raw"
            // lines after it, which go to the same place because the target doesn't change.
            PutHeader(*tailTarget_, static_cast<uint16_t>(Int(f[1], 0, 0xFFFF, "chunk id")),
                      static_cast<uint32_t>(Int(f[2], 0, 0xFFFFFFFFll, "chunk length")));
        } else if (f[0] == "raw") {
            for (size_t i = 1; i < f.size(); ++i) {
                const std::string& hex = f[i];
                if (hex.size() % 2) throw Failure{"raw: odd number of hex digits in \"" + hex + "\""};
                // Each pair of digits gets a 0x prefix so that Int reads it as hex. "raw 0aff 01"
                // adds the three bytes 0a, ff and 01.
                for (size_t j = 0; j < hex.size(); j += 2)
                    tailTarget_->push_back(static_cast<uint8_t>(Int("0x" + hex.substr(j, 2), 0, 255, "hex byte")));
            }
        } else {
            // Tells the derived class that the statement is its own to handle.
            return false;
        }
        return true;
    }
    // The limits count the statement word too, so need(f, 4, 4) asks for exactly three values.
    static void need(const std::vector<std::string>& f, size_t low, size_t high) {
        if (f.size() < low || f.size() > high) throw Failure{f[0] + ": wrong number of values"};
    }
    // Keeps pointers into the chunk, so it must not move afterwards. This is why chunks sit behind
    // unique_ptr while the vectors that hold them grow.
    void target(Chunk* c) {
        lengthTarget_ = c;
        tailTarget_ = &c->tail;
    }

    Bytes header_;
    // Until the first target() call, raw bytes land right after the version text of the file
    // header.
    Bytes* tailTarget_ = &header_;
    Chunk* lengthTarget_ = nullptr;
};

// The file header is an id and the version line without a length field, so it can't go through
// PutHeader. It replaces whatever out held.
void FileHeader(Bytes& out, const std::string& version) {
    Chunk c;
    c.u16(0x1000);
    c.text(version);
    out = c.body;
}

// Joins the fields with single spaces, so a name with spaces survives, but runs of blanks inside
// it shrink to one.
std::string Rest(const std::vector<std::string>& f, size_t from) {
    std::string s;
    for (size_t i = from; i < f.size(); ++i) s += (i > from ? " " : "") + f[i];
    return s;
}

class MeshBuilder : public Builder {
public:
    explicit MeshBuilder(const std::string& version) {
        FileHeader(header_, version);
        mesh_.id = M_MESH;
        mesh_.u8(0);
        // Only the length target is set here: "length" right after the first line changes the mesh
        // chunk, while "raw" there still goes between the file header and that chunk.
        lengthTarget_ = &mesh_;
    }

    void statement(const std::vector<std::string>& f) override {
        const std::string& s = f[0];
        if (common(f)) return;
        if (s == "submesh") {
            need(f, 1, 64);
            auto sub = std::make_unique<Submesh>();
            sub->material = Rest(f, 1);
            if (!subs_.empty())
                for (const Element& e : subs_.back()->elements) {
                    // The layout carries over, but each element gets a new chunk. Replaced lengths
                    // and raw bytes attached to the previous submesh's elements are not copied.
                    sub->elements.push_back(Element{e.source, e.type, e.semantic, e.offset, e.index,
                                                    ElementChunk(e.source, e.type, e.semantic, e.offset, e.index)});
                    sub->inherited = true;
                }
            subs_.push_back(std::move(sub));
            target(subs_.back()->chunk.get());
        } else if (s == "link") {
            need(f, 2, 64);
            // A repeated "link" replaces the text but keeps the chunk, along with any replaced
            // length and raw bytes attached to it.
            if (!link_) link_ = std::make_unique<Chunk>();
            link_->id = M_MESH_SKELETON_LINK;
            link_->body.clear();
            link_->text(Rest(f, 1));
            target(link_.get());
        } else {
            Submesh& sub = current();
            if (s == "element") {
                need(f, 4, 6);
                // The first element of a submesh discards the whole copied layout; later ones add
                // to the new layout.
                if (sub.inherited) sub.elements.clear(), sub.inherited = false;
                const auto source = static_cast<uint16_t>(Int(f[1], 0, 0xFFFF, "source"));
                const auto type = static_cast<uint16_t>(Int(f[2], 0, 0xFFFF, "type"));
                const auto semantic = static_cast<uint16_t>(Int(f[3], 0, 0xFFFF, "semantic"));
                uint16_t offset = 0;
                if (f.size() > 4) {
                    offset = static_cast<uint16_t>(Int(f[4], 0, 0xFFFF, "offset"));
                } else {
                    // Without a stated offset, the element goes behind the sizes of those already
                    // in its source. After elements of 12 and 8 bytes, the next one starts at 20.
                    // Elements of other sources don't count.
                    for (const Element& e : sub.elements)
                        if (e.source == source) offset += VertexElementTypeSize(e.type);
                }
                const auto index = static_cast<uint16_t>(f.size() > 5 ? Int(f[5], 0, 0xFFFF, "index") : 0);
                sub.elements.push_back(
                    Element{source, type, semantic, offset, index, ElementChunk(source, type, semantic, offset, index)});
                target(sub.elements.back().chunk.get());
            } else if (s == "vertex") {
                need(f, 2, 256);
                const auto source = static_cast<uint16_t>(Int(f[1], 0, 0xFFFF, "source"));
                Vertex(sub, source, f);
                target(sub.sources[source].buffer.get());
            } else if (s == "tri") {
                need(f, 4, 4);
                for (int i = 1; i <= 3; ++i) sub.indices.push_back(static_cast<uint16_t>(Int(f[i], 0, 0xFFFF, "index")));
                target(sub.chunk.get());
            } else if (s == "index") {
                // Adds to the same list as "tri", but takes any number of values, so the total
                // need not be a multiple of three.
                for (size_t i = 1; i < f.size(); ++i)
                    sub.indices.push_back(static_cast<uint16_t>(Int(f[i], 0, 0xFFFF, "index")));
                target(sub.chunk.get());
            } else if (s == "weight") {
                need(f, 4, 4);
                auto c = std::make_unique<Chunk>();
                c->id = M_SUBMESH_BONE_ASSIGNMENT;
                // The body is vertex, bone and weight in that order: 4 + 2 + 4 = 10 bytes.
                c->u32(static_cast<uint32_t>(Int(f[1], 0, 0xFFFFFFFFll, "vertex")));
                c->u16(static_cast<uint16_t>(Int(f[2], 0, 0xFFFF, "bone")));
                c->f32(Real(f[3], "weight"));
                sub.weights.push_back(std::move(c));
                target(sub.weights.back().get());
            } else if (s == "vertex_count") {
                need(f, 2, 2);
                // Makes no chunk and leaves the target alone, so a "length" after it still acts on
                // the chunk before it.
                sub.vertexCount = static_cast<uint32_t>(Int(f[1], 0, 0xFFFFFFFFll, "vertex count"));
            } else if (s == "index_count") {
                need(f, 2, 2);
                sub.indexCount = static_cast<uint32_t>(Int(f[1], 0, 0xFFFFFFFFll, "index count"));
            } else {
                throw Failure{"unknown statement \"" + s + "\""};
            }
        }
    }

    Bytes finish() override {
        // Assemble adds each submesh to the mesh's kids in the order described, and the skeleton
        // link goes in last.
        for (auto& sub : subs_) Assemble(*sub);
        if (link_) mesh_.kids.push_back(link_.get());
        Bytes out = header_;
        Write(mesh_, out);
        out.insert(out.end(), mesh_.tail.begin(), mesh_.tail.end());
        return out;
    }

private:
    Submesh& current() {
        if (subs_.empty()) throw Failure{"no submesh before this statement"};
        return *subs_.back();
    }

    static std::unique_ptr<Chunk> ElementChunk(uint16_t source, uint16_t type, uint16_t semantic, uint16_t offset,
                                               uint16_t index) {
        auto c = std::make_unique<Chunk>();
        c->id = M_GEOMETRY_VERTEX_ELEMENT;
        for (uint16_t v : {source, type, semantic, offset, index}) c->u16(v);
        return c;
    }

    // Adds up sizes and ignores offsets, so gaps left by stated offsets don't make the vertex
    // bigger.
    static int SourceSize(const Submesh& sub, uint16_t source) {
        int size = 0;
        for (const Element& e : sub.elements)
            if (e.source == source) size += VertexElementTypeSize(e.type);
        return size;
    }

    // Packs one line into a vertex of the source's size. Values are read in the order the elements
    // were declared but stored at each element's offset, and bytes no element covers stay zero.
    static void Vertex(Submesh& sub, uint16_t source, const std::vector<std::string>& f) {
        const int size = SourceSize(sub, source);
        Bytes vertex(size, 0);
        // Field 0 is the statement word and field 1 the source, so values start at 2.
        size_t at = 2;
        for (const Element& e : sub.elements) {
            if (e.source != source) continue;
            int count = 0;
            const ValueKind kind = KindOf(e.type, &count);
            // Keeps the copies below inside the vertex buffer. A lone 12-byte element at offset 4
            // ends at 16, but the vertex has only 12 bytes, so it is refused.
            if (e.offset + VertexElementTypeSize(e.type) > size) throw Failure{"element past the end of the vertex"};
            for (int i = 0; i < count; ++i, ++at) {
                if (at >= f.size()) throw Failure{"vertex: too few values"};
                uint8_t* p = vertex.data() + e.offset;
                if (kind == ValueKind::Real) {
                    const float v = Real(f[at], "real");
                    std::memcpy(p + 4 * i, &v, 4);
                } else if (kind == ValueKind::Short) {
                    // The range covers signed and unsigned spellings of 16 bits: 65535 stores the
                    // same bits as -1.
                    const auto v = static_cast<int16_t>(Int(f[at], -32768, 65535, "short"));
                    std::memcpy(p + 2 * i, &v, 2);
                } else {
                    p[i] = static_cast<uint8_t>(Int(f[at], 0, 255, "byte"));
                }
            }
        }
        if (at != f.size()) throw Failure{"vertex: too many values"};
        Source& src = sub.sources[source];
        src.data->body.insert(src.data->body.end(), vertex.begin(), vertex.end());
        ++src.lines;
    }

    // Fills in the bodies and links the chunks into a tree under mesh_. It runs after all
    // statements because counts and vertex sizes depend on the complete element, vertex and index
    // lists. The order of the calls here is the order of bytes in the file.
    void Assemble(Submesh& sub) {
        for (const Element& e : sub.elements) sub.sources[e.source];  // every declared source has a buffer
        Chunk& c = *sub.chunk;
        c.id = M_SUBMESH;
        c.text(sub.material);
        c.u8(0);
        c.u32(sub.indexCount.value_or(static_cast<uint32_t>(sub.indices.size())));
        c.u8(0);
        for (uint16_t i : sub.indices) c.u16(i);
        Chunk& g = *sub.geometry;
        g.id = M_GEOMETRY;
        // Takes the line count of the lowest-numbered source, not the largest count: with 4 lines
        // in source 0 and 3 in source 1, the result is 4.
        const uint32_t lowest = sub.sources.empty() ? 0 : sub.sources.begin()->second.lines;
        g.u32(sub.vertexCount.value_or(lowest));
        Chunk& d = *sub.declaration;
        d.id = M_GEOMETRY_VERTEX_DECLARATION;
        for (const Element& e : sub.elements) d.kids.push_back(e.chunk.get());
        // The declaration goes ahead of the buffers that it describes.
        g.kids.push_back(&d);
        for (auto& [bind, src] : sub.sources) {
            src.buffer->id = M_GEOMETRY_VERTEX_BUFFER;
            src.buffer->u16(bind);
            src.buffer->u16(static_cast<uint16_t>(SourceSize(sub, bind)));
            src.data->id = M_GEOMETRY_VERTEX_BUFFER_DATA;
            src.buffer->kids.push_back(src.data.get());
            g.kids.push_back(src.buffer.get());
        }
        c.kids.push_back(&g);
        for (auto& w : sub.weights) c.kids.push_back(w.get());
        mesh_.kids.push_back(&c);
    }

    Chunk mesh_;
    std::vector<std::unique_ptr<Submesh>> subs_;
    std::unique_ptr<Chunk> link_;
};

class SkeletonBuilder : public Builder {
public:
    explicit SkeletonBuilder(const std::string& version) { FileHeader(header_, version); }

    void statement(const std::vector<std::string>& f) override {
        const std::string& s = f[0];
        if (common(f)) return;
        // Each branch parses all its values before linking the chunk anywhere, so a Failure
        // destroys it without leaving a pointer to it behind. Ownership moves to owned_ at the
        // end.
        auto c = std::make_unique<Chunk>();
        Chunk* made = c.get();
        if (s == "bone") {
            need(f, 12, 12);
            c->id = SKELETON_BONE;
            c->u16(static_cast<uint16_t>(Int(f[1], 0, 0xFFFF, "bone handle")));
            // Ten reals follow the handle, for a body of 2 + 40 = 42 bytes.
            for (int i = 2; i < 12; ++i) c->f32(Real(f[i], "real"));
            top_.push_back(made);
            // A bone closes the open animation, so a "track" after it needs a new "animation" line
            // first.
            track_ = animation_ = nullptr;
        } else if (s == "animation") {
            need(f, 3, 3);
            c->id = SKELETON_ANIMATION;
            c->text(f[1]);
            c->f32(Real(f[2], "length"));
            top_.push_back(made);
            animation_ = made;
            // Clearing the track stops a "key" from being added to a track of the previous
            // animation.
            track_ = nullptr;
        } else if (s == "track") {
            need(f, 2, 2);
            if (!animation_) throw Failure{"track: no animation before it"};
            c->id = SKELETON_ANIMATION_TRACK;
            c->u16(static_cast<uint16_t>(Int(f[1], 0, 0xFFFF, "bone handle")));
            animation_->kids.push_back(made);
            track_ = made;
        } else if (s == "key") {
            need(f, 12, 12);
            if (!track_) throw Failure{"key: no track before it"};
            c->id = SKELETON_ANIMATION_TRACK_KEYFRAME;
            for (int i = 1; i < 12; ++i) c->f32(Real(f[i], "real"));
            track_->kids.push_back(made);
        } else {
            throw Failure{"unknown statement \"" + s + "\""};
        }
        owned_.push_back(std::move(c));
        target(made);
    }

    // Top-level chunks have no enclosing chunk, so their tails are appended here rather than by
    // Write.
    Bytes finish() override {
        Bytes out = header_;
        for (const Chunk* c : top_) {
            Write(*c, out);
            out.insert(out.end(), c->tail.begin(), c->tail.end());
        }
        return out;
    }

private:
    // Holds every chunk made; top_, animation_, track_ and the kids lists only point into it.
    std::vector<std::unique_ptr<Chunk>> owned_;
    std::vector<Chunk*> top_;
    Chunk* animation_ = nullptr;
    Chunk* track_ = nullptr;
};

// Cuts the line at the first "#" and splits on whitespace. There is no quoting, so a name can't
// contain "#". If there is none, find returns npos and substr keeps the whole line. A carriage
// return at the end counts as whitespace and disappears.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

}  // namespace

// The first statement picks the builder and later ones are passed to it. On failure out is left
// untouched; on success error is.
bool BuildFromDescription(const std::string& text, const std::string& file, Bytes* out, std::string* error) {
    std::istringstream in(text);
    std::unique_ptr<Builder> builder;
    int number = 0;
    try {
        for (std::string line; std::getline(in, line);) {
            // Blank and comment lines count too, so messages give the line number an editor shows.
            ++number;
            const std::vector<std::string> f = Fields(line);
            if (f.empty()) continue;
            if (!builder) {
                if (f[0] == "mesh")
                    builder = std::make_unique<MeshBuilder>(f.size() > 1 ? Rest(f, 1) : MeshSerializer::kVersion);
                else if (f[0] == "skeleton")
                    builder = std::make_unique<SkeletonBuilder>(f.size() > 1 ? Rest(f, 1)
                                                                             : CCSkeletonSerializer::kVersion);
                else
                    throw Failure{"the first statement must be \"mesh\" or \"skeleton\""};
                continue;
            }
            builder->statement(f);
        }
        if (!builder) {
            number = 0;
            throw Failure{"empty description"};
        }
    } catch (const Failure& failure) {
        *error = file + ":" + std::to_string(number) + ": " + failure.reason;
        return false;
    }
    *out = builder->finish();
    return true;
}

}  // namespace meshtool
