// meshtool: makes mesh and skeleton files from text descriptions and shows
// what the client's reader and animation code make of them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MeshDescription.h"
#include "MeshReport.h"
#include "render/mesh/CCMesh.h"
#include "render/mesh/CCSkeleton.h"
#include "render/mesh/CCSkeletonSerializer.h"
#include "render/mesh/MeshSerializer.h"

namespace {

const char* kUsage =
    "usage: meshtool build DESC.txt OUT [--truncate N]\n"
    "       meshtool dump FILE [--path VPATH]\n"
    "       meshtool pose SKELETON [--state NAME:POSITION[:WEIGHT[:once]]]... [--add DT]\n"
    "       meshtool skin MESH SKELETON [--state NAME:POSITION[:WEIGHT[:once]]]... [--add DT]\n"
    "       meshtool --help\n"
    "Descriptions: one statement per line, '#' starts a comment.\n"
    "  mesh [VERSION] | skeleton [VERSION]   (first statement)\n"
    "  mesh:     submesh [MATERIAL]; element SOURCE TYPE SEMANTIC [OFFSET [INDEX]];\n"
    "            vertex SOURCE VALUES...; tri A B C; index I...; weight VERTEX BONE WEIGHT; link NAME\n"
    "  skeleton: bone H PX PY PZ QX QY QZ QW SX SY SZ; animation NAME LENGTH; track BONE;\n"
    "            key TIME QX QY QZ QW TX TY TZ SX SY SZ\n"
    "  hostile:  vertex_count N; index_count N; length N; chunk ID LENGTH; raw HEX...\n";

// Build, Dump, Pose and main hand this 2 straight back as the exit code, which keeps a wrong
// command line apart from the 1 that Bad returns for files that cannot be read, built, loaded,
// posed or written.
int Usage(const char* why) {
    std::fprintf(stderr, "meshtool: %s\n%s", why, kUsage);
    return 2;
}

int Bad(const std::string& line) {
    std::fprintf(stderr, "meshtool: %s\n", line.c_str());
    return 1;
}

// Binary mode keeps the bytes exactly as stored. An empty file yields an empty vector and true,
// because only the opening of the file is tested; the loaders then leave the judgement to the
// readers.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    out->assign(bytes.begin(), bytes.end());
    return true;
}

// The whole text has to be a number: end == text catches text without one, and a leftover
// character catches "1.5x". *out is overwritten even when the result is false, so callers must
// give up on the value then.
bool ParseReal(const char* text, float* out) {
    char* end = nullptr;
    *out = std::strtof(text, &end);
    return end != text && *end == 0;
}

// NAME:POSITION[:WEIGHT[:once]]
bool ParseState(const std::string& text, meshtool::StateRequest* out) {
    std::vector<std::string> parts;
    size_t from = 0;
    // Each turn stores the piece before a colon, and the push after the loop stores the last one,
    // so "walk:0.5:1:once" gives four parts. "walk:" gives "walk" and an empty part, which
    // ParseReal refuses.
    for (size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) return false;
    out->name = parts[0];
    if (!ParseReal(parts[1].c_str(), &out->position)) return false;
    // A missing weight or "once" leaves the defaults of StateRequest, weight 1 and looping. "once"
    // can only follow a weight: "walk:0.5::once" fails here on the empty third part.
    if (parts.size() > 2 && !ParseReal(parts[2].c_str(), &out->weight)) return false;
    if (parts.size() > 3) {
        if (parts[3] != "once") return false;
        out->loop = false;
    }
    return true;
}

int Build(int argc, char** argv) {
    if (argc < 4) return Usage("build needs DESC.txt and OUT");
    // -1 stands for no truncation, which is why a negative N is refused below.
    long truncate = -1;
    for (int i = 4; i < argc; ++i) {
        // A --truncate that is the last argument has no value to take and ends up in the unknown
        // option branch.
        if (std::strcmp(argv[i], "--truncate") == 0 && i + 1 < argc) {
            char* end = nullptr;
            truncate = std::strtol(argv[++i], &end, 10);
            if (*end || truncate < 0) return Usage("bad --truncate");
        } else {
            return Usage("unknown option for build");
        }
    }
    std::vector<uint8_t> text;
    if (!ReadFile(argv[2], &text)) return Bad(std::string(argv[2]) + ": cannot read");
    meshtool::Bytes bytes;
    std::string error;
    if (!meshtool::BuildFromDescription(std::string(text.begin(), text.end()), argv[2], &bytes, &error))
        return Bad(error);
    // Truncating only ever shortens: for a 100-byte result, 40 keeps the first 40 bytes, 0 leaves
    // an empty file and 200 changes nothing.
    if (truncate >= 0 && static_cast<size_t>(truncate) < bytes.size()) bytes.resize(truncate);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return Bad(std::string(argv[3]) + ": cannot write");
    return 0;
}

// Mesh and skeleton files both start with the file header; a mesh's version
// line names the mesh reader, a skeleton's is not compared.
bool IsSkeleton(const std::vector<uint8_t>& bytes) {
    // The text is compared from byte 2, behind the two-byte header id, and n leaves out the
    // closing zero of the array. The size test comes first so that memcmp stays inside the buffer.
    // Whatever does not match counts as a skeleton, even a file of under 17 bytes, so it is the
    // skeleton reader that reports on foreign or cut-off files.
    static const char kMesh[] = "[MeshSerializer";
    const size_t n = sizeof kMesh - 1;
    return !(bytes.size() >= 2 + n && std::memcmp(bytes.data() + 2, kMesh, n) == 0);
}

bool LoadMesh(const std::string& file, const std::string& path, CCMesh* mesh, std::string* why) {
    std::vector<uint8_t> bytes;
    // The comma expression fills in why and then returns false, its last operand.
    if (!ReadFile(file, &bytes)) return *why = file + ": cannot read", false;
    MeshSerializer reader;
    if (!reader.importMesh(bytes.data(), bytes.size(), mesh))
        return *why = file + ": imports empty: " + reader.GetError(), false;
    // A successful import is not enough: a mesh with no vertices, no indices and no elements is
    // reported as a failure too, while any one of the three lets it pass.
    if (mesh->GetVertexCount() == 0 && mesh->GetIndexCount() == 0 && mesh->Elements().empty())
        return *why = file + ": imports empty: no geometry", false;
    (void)path;
    return true;
}

bool LoadSkeleton(const std::string& file, CCSkeleton* skeleton, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(file, &bytes)) return *why = file + ": cannot read", false;
    CCSkeletonSerializer reader;
    if (!reader.importSkeleton(bytes.data(), bytes.size(), skeleton))
        return *why = file + ": imports empty: " + reader.GetError(), false;
    // Bones alone or animations alone are enough; only a skeleton with neither is turned down.
    if (skeleton->getNumBones() == 0 && skeleton->getNumAnimations() == 0)
        return *why = file + ": imports empty: no bones or animations", false;
    return true;
}

int Dump(int argc, char** argv) {
    if (argc < 3) return Usage("dump needs FILE");
    // The object is named after the file unless --path gives another name. That changes only the
    // name passed to the constructor; the bytes still come from argv[2].
    std::string path = argv[2];
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc)
            path = argv[++i];
        else
            return Usage("unknown option for dump");
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(argv[2], &bytes)) return Bad(std::string(argv[2]) + ": cannot read");
    std::string why;
    // These bytes serve only to choose the kind. LoadSkeleton and LoadMesh read the file again by
    // name.
    if (IsSkeleton(bytes)) {
        auto* skeleton = new CCSkeleton(path, nullptr);
        const bool ok = LoadSkeleton(argv[2], skeleton, &why);
        if (ok) meshtool::DumpSkeleton(*skeleton, stdout);
        // The object is released whether or not loading worked, and after the dump that still uses
        // it. The message lives in why, so it can be printed afterwards.
        skeleton->release(true);
        return ok ? 0 : Bad(why);
    }
    auto* mesh = new CCMesh(path, nullptr);
    const bool ok = LoadMesh(argv[2], path, mesh, &why);
    if (ok) meshtool::DumpMesh(*mesh, stdout);
    mesh->release(true);
    return ok ? 0 : Bad(why);
}

// pose SKELETON ... and skin MESH SKELETON ...
int Pose(int argc, char** argv, bool skin) {
    // This is the index of the first option, and the skeleton sits just before it in both
    // commands: argv[2] for pose, argv[3] for skin, where argv[2] is the mesh.
    const int first = skin ? 4 : 3;
    if (argc < first) return Usage(skin ? "skin needs MESH and SKELETON" : "pose needs SKELETON");
    std::vector<meshtool::StateRequest> states;
    float add = 0;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            // A new request for each --state keeps the weight or "once" of one state from carrying
            // over to the next. States are kept in command-line order, while a repeated --add
            // replaces the earlier value.
            meshtool::StateRequest r;
            if (!ParseState(argv[++i], &r)) return Usage("bad --state (NAME:POSITION[:WEIGHT[:once]])");
            states.push_back(r);
        } else if (std::strcmp(argv[i], "--add") == 0 && i + 1 < argc) {
            if (!ParseReal(argv[++i], &add)) return Usage("bad --add");
        } else {
            return Usage("unknown option");
        }
    }
    std::string why;
    // Stays null for the pose command, which makes meshtool::Pose print bones instead of skinned
    // positions.
    CCMesh* mesh = nullptr;
    if (skin) {
        mesh = new CCMesh(argv[2], nullptr);
        if (!LoadMesh(argv[2], argv[2], mesh, &why)) {
            // The skeleton does not exist yet, so the mesh is all there is to release on this
            // early return.
            mesh->release(true);
            return Bad(why);
        }
    }
    auto* skeleton = new CCSkeleton(argv[first - 1], nullptr);
    bool ok = LoadSkeleton(argv[first - 1], skeleton, &why);
    if (ok) {
        ok = meshtool::Pose(skeleton, mesh, states, add, stdout, &why);
        // Messages from LoadSkeleton already begin with the file name, so it is put in front only
        // of those from meshtool::Pose.
        if (!ok) why = std::string(argv[first - 1]) + ": " + why;
    }
    skeleton->release(true);
    if (mesh) mesh->release(true);
    return ok ? 0 : Bad(why);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "build") return Build(argc, argv);
    if (command == "dump") return Dump(argc, argv);
    if (command == "pose") return Pose(argc, argv, false);
    if (command == "skin") return Pose(argc, argv, true);
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // Usage to print it.
    return Usage(("unknown command \"" + command + "\"").c_str());
}
