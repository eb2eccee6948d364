// The packed sprite reader against hostile files: every offset, count and size
// the file gives is checked before a byte is read.
#include <random>

#include "sprite/CspriteFile.h"
#include "sprite/CspriteWriter.h"
#include "sprite_support.h"

namespace spritetest {
namespace {

// Checks the packed sprite reader and writer against files built from a fixture table. Tests take
// the bytes and layout from WriteFile, damage chosen offsets in a copy, and look at the verdict,
// the failed check's name or the parsed records. The layout must come from the same WriteFile call
// as the bytes, since patches are placed relative to it. ReadOk drops the parsed file and keeps
// only the verdict and the reason, for tests that expect a refusal.
bool ReadOk(const Bytes& b, std::string* check = nullptr) {
    csprite::File file;
    std::string why;
    const bool ok = csprite::Read(b.data(), b.size(), &file, &why);
    if (check) *check = why;
    return ok;
}

TEST(CspriteFileTest, ReadsWhatTheTablesDescribe) {
    // WriteFile fills layout with the position of each table, so the data offset below is compared
    // with where the area really starts and not with a fixed number.
    TLayout layout;
    const Bytes bytes = WriteFile(FixtureFile(), &layout);
    csprite::File file;
    std::string check;
    ASSERT_TRUE(csprite::Read(bytes.data(), bytes.size(), &file, &check)) << check;
    EXPECT_EQ(file.version, 2);
    EXPECT_EQ(file.scale, 150u);
    // The scale is stored in hundredths: 150 gives a factor of 1.5.
    EXPECT_DOUBLE_EQ(file.ScaleFactor(), 1.5);
    EXPECT_EQ(file.dataOffset, layout.data);
    ASSERT_EQ(file.images.size(), 2u);
    EXPECT_TRUE(file.images[0].hasAlpha);
    EXPECT_FALSE(file.images[1].hasAlpha);
    ASSERT_EQ(file.animations.size(), 2u);
    const csprite::AnimationRecord& walk = file.animations[0];
    EXPECT_EQ(walk.name, "walk");
    EXPECT_TRUE(walk.mirror);
    EXPECT_EQ(walk.mirrorName, "walk_m");
    // The unit is the time of one frame in milliseconds, so the four frames of walk last 4 x 125 =
    // 500 ms.
    EXPECT_EQ(walk.unitMs, 125u);
    ASSERT_EQ(walk.frames.size(), 4u);
    EXPECT_FLOAT_EQ(walk.frames[1].left, 0.25f);
    EXPECT_EQ(walk.frames[3].width, 16);
    EXPECT_EQ(file.animations[1].frames[0].image, 1);
    // A negative value shows that the sort point is read as signed; read as unsigned 16 bits, -5
    // would come back as 65531.
    EXPECT_EQ(file.animations[1].sortX, -5);
    ASSERT_EQ(file.aliases.size(), 1u);
    EXPECT_EQ(file.aliases[0].alias, "run");
    EXPECT_EQ(file.aliases[0].target, "walk");
    ASSERT_TRUE(file.hasHits);
    ASSERT_EQ(file.hits.size(), 1u);
    EXPECT_EQ(file.hits[0].value, 42u);
    ASSERT_EQ(file.hits[0].rects.size(), 2u);
    EXPECT_EQ(file.hits[0].rects[1].height, 8u);
}

TEST(CspriteFileTest, EngineWriterGivesTheSameBytesAsTheTables) {
    const TFile t = FixtureFile();
    const Bytes tables = WriteFile(t);
    csprite::File file;
    std::string check;
    ASSERT_TRUE(csprite::Read(tables.data(), tables.size(), &file, &check));
    std::vector<csprite::PictureBytes> pictures;
    // Write takes the picture bytes apart from the records, so they must be in the order of
    // file.images. An image without alpha passes an empty second part.
    for (const TImage& image : t.images) pictures.push_back({image.colour, image.alpha});
    EXPECT_EQ(csprite::Write(file, pictures), tables);
}

// One damage to a good file, with the words the reader must give as its reason. Asking for the
// reason keeps a case from passing because some other check refused the file first.
struct Corruption {
    const char* what;
    std::function<void(Bytes&, const TLayout&)> apply;
    const char* check;  // part of the failed check's name
};

TEST(CspriteFileTest, RefusesEveryRangeOutsideTheFile) {
    const TFile fixture = FixtureFile();
    TLayout l;
    const Bytes good = WriteFile(fixture, &l);
    const uint32_t end = static_cast<uint32_t>(good.size());
    // Image records are 19 bytes apart, so img1 is the second record. Within a record the table
    // below patches the colour offset at 3, colour size at 7, alpha offset at 11 and alpha size at
    // 15.
    const size_t walk = l.anims, img0 = l.images, img1 = l.images + 19;
    // The maximum values catch sums that wrap: in 32 bits 0xFFFFFFFF + 10 is 9, which would look
    // like a position inside the file. The values just past the end catch a comparison that is off
    // by a little. Sizes count from where the item starts, so a size equal to the whole data area
    // is still too large for picture 1, which begins after picture 0.
    const std::vector<Corruption> cases = {
        {"bad magic", [](Bytes& b, const TLayout&) { std::memcpy(&b[0], "TNEZ", 4); }, "magic"},
        {"version 3", [](Bytes& b, const TLayout&) { W32(b, 4, 3); }, "version"},
        {"animation offset max", [](Bytes& b, const TLayout&) { W32(b, 81, 0xFFFFFFFF); }, "animation records"},
        {"animation offset past end", [end](Bytes& b, const TLayout&) { W32(b, 81, end - 10); }, "animation records"},
        {"animation count max", [](Bytes& b, const TLayout&) { W16(b, 73, 0xFFFF); }, "animation records"},
        {"frame offset max", [](Bytes& b, const TLayout&) { W32(b, 89, 0xFFFFFFFF); }, "frame records"},
        {"alias offset max", [](Bytes& b, const TLayout&) { W32(b, 97, 0xFFFFFFFF); }, "alias records"},
        {"alias count max", [](Bytes& b, const TLayout&) { W16(b, 75, 0xFFFF); }, "alias records"},
        {"image offset max", [](Bytes& b, const TLayout&) { W32(b, 113, 0xFFFFFFFF); }, "image records"},
        {"image count max", [](Bytes& b, const TLayout&) { W16(b, 79, 0xFFFF); }, "image records"},
        {"data offset max", [](Bytes& b, const TLayout&) { W32(b, 121, 0xFFFFFFFF); }, "data area"},
        {"data offset past end", [end](Bytes& b, const TLayout&) { W32(b, 121, end + 1); }, "data area"},
        {"hit offset max", [](Bytes& b, const TLayout&) { W32(b, 133, 0xFFFFFFFF); }, "hit group"},
        {"hit count max", [](Bytes& b, const TLayout&) { W32(b, 129, 0xFFFFFFFF); }, "hit"},
        {"colour offset max", [img0](Bytes& b, const TLayout&) { W32(b, img0 + 3, 0xFFFFFFFF); }, "colour picture 0"},
        {"colour size max", [img0](Bytes& b, const TLayout&) { W32(b, img0 + 7, 0xFFFFFFFF); }, "colour picture 0"},
        {"colour size past end", [img1, end](Bytes& b, const TLayout& l) { W32(b, img1 + 7, end - l.data); },
         "colour picture 1"},
        {"alpha offset max", [img0](Bytes& b, const TLayout&) { W32(b, img0 + 11, 0xFFFFFFFF); }, "alpha picture 0"},
        {"alpha size max", [img0](Bytes& b, const TLayout&) { W32(b, img0 + 15, 0xFFFFFFFF); }, "alpha picture 0"},
        {"first frame max", [walk](Bytes& b, const TLayout&) { W32(b, walk + 156, 0xFFFFFFFF); },
         "frame records of walk"},
        {"frame range past end", [walk, end](Bytes& b, const TLayout& l) { W32(b, walk + 156, end - l.frames - 40); },
         "frame records of walk"},
        {"frame count past end", [walk](Bytes& b, const TLayout&) { b[walk + 155] = 255; }, "frame records of walk"},
        {"image index = count", [](Bytes& b, const TLayout& l) { W16(b, l.frames + 45, 2); }, "image index of walk"},
        {"image index max", [](Bytes& b, const TLayout& l) { W16(b, l.frames + 47 + 45, 0xFFFF); },
         "image index of walk"},
        {"hit rect count 2^32-1", [](Bytes& b, const TLayout& l) { W32(b, l.hits + 64, 0xFFFFFFFF); },
         "hit rectangles of icon"},
    };
    for (const Corruption& c : cases) {
        // Each case starts from a new copy, so damages do not add up and the layout still fits.
        Bytes bytes = good;
        c.apply(bytes, l);
        std::string check;
        EXPECT_FALSE(ReadOk(bytes, &check)) << c.what;
        EXPECT_NE(check.find(c.check), std::string::npos) << c.what << ": " << check;
    }
}

TEST(CspriteFileTest, NamesEndAtTheirFieldWithoutAZeroByte) {
    TLayout l;
    Bytes bytes = WriteFile(FixtureFile(), &l);
    // The fields are 64 bytes wide and are filled completely, so a reader that looks for a
    // terminating zero would run on into the next field.
    std::memset(&bytes[l.anims], 'w', 64);       // name
    std::memset(&bytes[l.anims + 65], 'm', 64);  // mirror name
    std::memset(&bytes[l.aliases], 'a', 128);    // alias and target
    csprite::File file;
    std::string check;
    ASSERT_TRUE(csprite::Read(bytes.data(), bytes.size(), &file, &check)) << check;
    EXPECT_EQ(file.animations[0].name, std::string(64, 'w'));
    EXPECT_EQ(file.animations[0].mirrorName, std::string(64, 'm'));
    // No animation has this name, so the successful read also shows that the reader does not ask
    // for an alias target to exist.
    EXPECT_EQ(file.aliases[0].target, std::string(64, 'a'));
}

TEST(CspriteFileTest, HitGroupsAreReadOnlyWhenBothFieldsSayTheyArePresent) {
    TLayout l;
    Bytes bytes = WriteFile(FixtureFile(), &l);
    W32(bytes, 137, 0);
    // The same offset with the field at 137 left alone is refused as "hit group" in the table
    // above, so a successful read here proves the offset was skipped.
    W32(bytes, 133, 0xFFFFFFFF);  // not looked at
    csprite::File file;
    ASSERT_TRUE(csprite::Read(bytes.data(), bytes.size(), &file, nullptr));
    EXPECT_FALSE(file.hasHits);
    EXPECT_TRUE(file.hits.empty());
}

TEST(CspriteFileTest, EveryTruncationAndRandomFlipsStayInside) {
    const Bytes good = WriteFile(FixtureFile());
    // Starts at 0, so an empty input, whose data pointer may be null, has to be refused too.
    for (size_t n = 0; n < good.size(); ++n) {
        // Exact-size copies, so ASan sees any read past the end.
        Bytes cut(good.begin(), good.begin() + n);
        csprite::File file;
        const bool ok = csprite::Read(cut.data(), cut.size(), &file, nullptr);
        // Only cuts inside the data area's last picture can leave a readable file.
        if (ok) EXPECT_GT(n, 141u);
    }
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = good;
        // One to eight flips. Two of them may hit the same bit and cancel out, so a round is
        // allowed to end with a readable file.
        const int flips = 1 + random() % 8;
        for (int i = 0; i < flips; ++i) {
            // Mostly the header, where every field is a range.
            const size_t at = random() % 2 ? random() % 141 : random() % bytes.size();
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        csprite::File file;
        // A refusal is a good result here. Only files the reader accepts have to prove that their
        // ranges fit.
        if (!csprite::Read(bytes.data(), bytes.size(), &file, nullptr)) continue;
        for (auto& image : file.images) {
            // colourAt counts from the start of the file and not from the data area, so offset
            // plus size may reach bytes.size() but not exceed it.
            ASSERT_LE(image.colourAt + image.colourSize, bytes.size());
            if (image.hasAlpha) ASSERT_LE(image.alphaAt + image.alphaSize, bytes.size());
        }
    }
}

}  // namespace
}  // namespace spritetest
