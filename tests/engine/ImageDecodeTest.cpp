// The picture decoder: every format recognised by its bytes alone, decoded to
// exactly the reference pixels; alpha pictures merged by intensity; sizes over
// the limit and damaged bytes refused.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "eng/Image.h"

namespace eng {
namespace {

using Bytes = std::vector<uint8_t>;

// The reference: 3 x 2 pixels, RGBA, top row first.
const Bytes kReference = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                          10, 20, 30, 255, 200, 100, 50, 64, 255, 255, 255, 255};
// The picture size every builder below shares. kReference, the palette, the index rows and the
// alpha and luma tables are written out for 3 x 2, so a new size means rewriting them all. Tga()
// stores each side in one byte with a zero high byte, so both must stay under 256.
constexpr int kW = 3, kH = 2;

// The reference without its alpha (every pixel opaque).
Bytes Opaque(Bytes rgba) {
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. The picture
    // comes in by value, so the caller's bytes keep their alpha.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

// The reference's red channel as grey, opaque.
Bytes GreyOfRed() {
    Bytes rgba;
    // Red, green and blue are made equal, so RowsOf() with one channel gives the grey samples and
    // the same bytes serve as the expected RGBA result.
    for (size_t i = 0; i < kReference.size(); i += 4) rgba.insert(rgba.end(), {kReference[i], kReference[i], kReference[i], 255});
    return rgba;
}

// --- PNG built chunk by chunk, so any header can be written ---

void Chunk(Bytes* out, const char* kind, const Bytes& data) {
    // The length field counts the data alone, while the CRC further down covers the four kind
    // letters and the data. Mixing the two up would make every PNG here invalid.
    const uint32_t size = static_cast<uint32_t>(data.size());
    out->insert(out->end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
    // Takes exactly four characters, leaving out the string's terminator; kind must be at least
    // that long.
    Bytes body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out->insert(out->end(), body.begin(), body.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    out->insert(out->end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

// Most significant byte first, as PNG stores numbers: 100000 is 0x000186A0 and becomes 00 01 86
// A0.
Bytes Be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// rows: the filtered-row payload without filter bytes (one 0 is added per row).
Bytes Png(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, const std::vector<Bytes>& rows,
          const Bytes& palette = {}, const Bytes& transparency = {}) {
    // Nothing checks the rows against the declared width, height or depth. That lets the size
    // tests announce a huge picture and pass a single empty row.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = Be32(width);
    const Bytes h = Be32(height);
    header.insert(header.end(), h.begin(), h.end());
    // The three zeros are the compression, filter and interlace methods: deflate, the standard
    // filter set, not interlaced.
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    Chunk(&out, "IHDR", header);
    // PNG wants the palette before its transparency and both before the pixel data, so the order
    // of these calls matters.
    if (!palette.empty()) Chunk(&out, "PLTE", palette);
    if (!transparency.empty()) Chunk(&out, "tRNS", transparency);
    Bytes raw;
    for (const Bytes& row : rows) {
        // Filter type 0 leaves the row's bytes as they are, so the decoder has nothing to undo but
        // the deflate.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound() gives the worst case for the buffer. compress() then overwrites packedSize
    // with the length really used, and the resize drops the unused tail so it doesn't end up
    // inside IDAT.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    Chunk(&out, "IDAT", packed);
    Chunk(&out, "IEND", {});
    return out;
}

// Keeps the first channels samples of each pixel and drops the rest: 3 leaves out alpha, 1 keeps
// only red. The picture must be kW x kH RGBA.
std::vector<Bytes> RowsOf(const Bytes& rgba, int channels, int sampleBytes = 1) {
    std::vector<Bytes> rows(kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            for (int c = 0; c < channels; ++c) {
                const uint8_t v = rgba[(y * kW + x) * 4 + c];
                // Writing the byte twice gives the same 16-bit value in either byte order: 200
                // becomes 0xC8C8, which is 51400 or 200 * 257, and scales back to exactly 200.
                for (int b = 0; b < sampleBytes; ++b) rows[y].push_back(v);  // v * 257 for 16 bits
            }
        }
    }
    return rows;
}

// --- TIFF written by libtiff ---

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// samples 1 (grey of red), 3 (RGB), 4 (RGBA, alpha of the given kind); bits 8 or 16.
Bytes Tiff(const std::string& dir, int samples, int bits, uint16_t alphaKind = EXTRASAMPLE_UNASSALPHA,
           uint16_t compression = COMPRESSION_NONE) {
    // Each call overwrites the same file. That works because the bytes are read back before
    // returning, so earlier results don't depend on the file any more.
    const std::string path = dir + "/picture.tiff";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    // Samples of a pixel lie side by side, which is the layout the scanline loop below builds.
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (samples == 4) {
        // RGB accounts for three samples only, so the fourth has to be declared as an extra one,
        // along with whether colour is already multiplied by it.
        const uint16_t kinds[1] = {alphaKind};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    for (int y = 0; y < kH; ++y) {
        std::vector<uint16_t> wide;
        Bytes row;
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = kReference.data() + (y * kW + x) * 4;
            for (int c = 0; c < samples; ++c) {
                uint8_t v = p[c];
                // Associated alpha stores colour multiplied by alpha, rounded to nearest: 200 with
                // alpha 64 gives (12800 + 127) / 255 = 50. Alpha itself (c == 3) is stored
                // unchanged.
                if (samples == 4 && alphaKind == EXTRASAMPLE_ASSOCALPHA && c < 3) v = uint8_t((v * p[3] + 127) / 255);
                row.push_back(v);
                wide.push_back(uint16_t(v * 257));
            }
        }
        // Both buffers are filled for every row and the bit depth picks one. The casts give the
        // two pointer types a common type for the conditional.
        TIFFWriteScanline(tiff, bits == 8 ? static_cast<void*>(row.data()) : static_cast<void*>(wide.data()), y, 0);
    }
    // Closing writes out what libtiff still holds, including the directory, so it has to come
    // before the file is read back.
    TIFFClose(tiff);
    return ReadFile(path);
}

// --- TGA written byte by byte ---

struct TgaLayout {
    // Type 1 is colour-mapped, 2 true colour, 3 grey and 10 run-length true colour. For type 1,
    // depth is the size of an index; the map entries are 32 bits regardless.
    uint8_t type, depth;
    bool topDown;
    // Must be set together with type 10: Tga() writes the type as given and doesn't derive one
    // from the other.
    bool runs = false;
};

// Depth 8 stores the first channel alone, which suits grey pictures. The other depths store blue
// first.
void PutPixel(Bytes* out, const uint8_t* p, uint8_t depth) {
    if (depth == 8) out->push_back(p[0]);
    else if (depth == 16) {
        // One alpha bit on top, then five bits each of red, green and blue. For (200, 100, 50, 64)
        // the parts are 25, 12 and 6 with alpha off, giving 0x6586, stored low byte first as 86
        // 65.
        const unsigned word = (p[3] >= 128 ? 0x8000 : 0) | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
        out->insert(out->end(), {uint8_t(word), uint8_t(word >> 8)});
    } else {
        out->insert(out->end(), {p[2], p[1], p[0]});
        if (depth == 32) out->push_back(p[3]);
    }
}

// Lays out the 18-byte header, the id field, the colour map if there is one, the pixels and the
// optional footer, in that order. Tests patch header bytes by position: 12-13 width, 14-15 height,
// 16 depth.
Bytes Tga(const TgaLayout& layout, const Bytes& rgba, bool footer = false) {
    const uint8_t alphaBits = layout.depth == 32 ? 8 : layout.depth == 16 ? 1 : 0;
    const bool mapped = layout.type == 1;
    Bytes out = {2, uint8_t(mapped ? 1 : 0), layout.type};  // a 2-byte id field
    // The colour map's first index, its length and its entry size, the first two as low byte then
    // high byte. All are zero without a map.
    out.insert(out.end(), {0, 0, uint8_t(mapped ? kW * kH : 0), 0, uint8_t(mapped ? 32 : 0)});
    out.insert(out.end(), {0, 0, 0, 0, kW, 0, kH, 0, uint8_t(mapped ? 8 : layout.depth),
                           uint8_t(alphaBits | (layout.topDown ? 0x20 : 0))});
    // A decoder that ignores the id length would take these two bytes for map or pixel data and
    // shift everything after them.
    out.insert(out.end(), {'i', 'd'});
    if (mapped) {
        for (int i = 0; i < kW * kH; ++i) PutPixel(&out, rgba.data() + i * 4, 32);  // entry i is pixel i
    }
    std::vector<int> order;  // pixel indices in stored order
    for (int row = 0; row < kH; ++row) {
        // Bottom-up files start with the last row, so the stored order becomes 3, 4, 5, 0, 1, 2.
        const int y = layout.topDown ? row : kH - 1 - row;
        for (int x = 0; x < kW; ++x) order.push_back(y * kW + x);
    }
    if (layout.runs) {
        // The first two pixels as a raw packet, then each of the rest as a run of one.
        out.push_back(1);
        // A packet byte below 0x80 announces that many pixels plus one, all stored in full, so the
        // 1 before this loop covers two pixels.
        for (int i = 0; i < 2; ++i) PutPixel(&out, rgba.data() + order[i] * 4, layout.depth);
        for (size_t i = 2; i < order.size(); ++i) {
            // The high bit marks a run and the low seven bits hold its length minus one, so 0x80
            // repeats the next pixel once. Two raw pixels and four runs make up all six.
            out.push_back(0x80);
            PutPixel(&out, rgba.data() + order[i] * 4, layout.depth);
        }
    } else {
        for (int index : order) {
            // The map holds pixel i at entry i, so the pixel's own index is what gets stored.
            if (mapped) out.push_back(uint8_t(index));
            else PutPixel(&out, rgba.data() + index * 4, layout.depth);
        }
    }
    if (footer) {
        // The two four-byte offsets of the footer, both zero: no extension area and no developer
        // area.
        out.insert(out.end(), 8, 0);
        const char* signature = "TRUEVISION-XFILE.";
        // The signature has 17 characters; the 18th byte copied is the string's terminator, which
        // the footer format requires.
        out.insert(out.end(), signature, signature + 18);
    }
    return out;
}

// The reference as 16-bit TGA stores it: five bits a channel, alpha on or off.
Bytes FiveBits(Bytes rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            const unsigned five = rgba[i + c] >> 3;
            // Widens five bits to eight by repeating the top bits at the bottom, so 31 becomes 255
            // and not 248. For 200: 25 gives 200 | 6 = 206.
            rgba[i + c] = uint8_t((five << 3) | (five >> 2));
        }
        // The same threshold as in PutPixel(): 128 turns into 255, 64 into 0.
        rgba[i + 3] = rgba[i + 3] >= 128 ? 255 : 0;
    }
    return rgba;
}

// Gives each test its own temporary directory, removed with everything in it afterwards.
class ImageDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/image_decode_XXXXXX";
        // mkdtemp() writes the final name over the X characters, so the pattern has to be a
        // writable array and is copied to dir only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(ImageDecodeTest, EveryFormatGivesTheReferencePixelsExactly) {
    struct Case {
        const char* what;
        Bytes bytes;
        ImageFormat format;
        Bytes expected;
    };
    const Bytes greyRed = GreyOfRed();
    Bytes paletteRows;
    // Layouts without alpha expect the opaque reference, and grey ones expect red in all three
    // channels. Several cases differ only in row order or packing, so they must give identical
    // pixels.
    const std::vector<Case> cases = {
        {"PNG RGBA", Png(kW, kH, 8, 6, RowsOf(kReference, 4)), ImageFormat::Png, kReference},
        {"PNG RGB 16-bit", Png(kW, kH, 16, 2, RowsOf(kReference, 3, 2)), ImageFormat::Png, Opaque(kReference)},
        {"PNG grey", Png(kW, kH, 8, 0, RowsOf(greyRed, 1)), ImageFormat::Png, greyRed},
        {"PNG palette with transparency",
         Png(kW, kH, 8, 3, {{0, 1, 2}, {3, 4, 5}},
             {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 255, 255, 255}, {255, 128, 0, 255, 64, 255}),
         ImageFormat::Png, kReference},
        {"TIFF RGB", Tiff(dir, 3, 8), ImageFormat::Tiff, Opaque(kReference)},
        {"TIFF RGBA", Tiff(dir, 4, 8), ImageFormat::Tiff, kReference},
        {"TIFF RGBA compressed", Tiff(dir, 4, 8, EXTRASAMPLE_UNASSALPHA, COMPRESSION_ADOBE_DEFLATE), ImageFormat::Tiff,
         kReference},
        {"TIFF grey", Tiff(dir, 1, 8), ImageFormat::Tiff, greyRed},
        {"TIFF RGB 16-bit", Tiff(dir, 3, 16), ImageFormat::Tiff, Opaque(kReference)},
        {"TGA 1 colour-mapped", Tga({1, 8, false}, kReference), ImageFormat::Tga, kReference},
        {"TGA 2, 24 bits, bottom-up", Tga({2, 24, false}, kReference), ImageFormat::Tga, Opaque(kReference)},
        {"TGA 2, 24 bits, top-down", Tga({2, 24, true}, kReference), ImageFormat::Tga, Opaque(kReference)},
        {"TGA 2, 32 bits, bottom-up", Tga({2, 32, false}, kReference), ImageFormat::Tga, kReference},
        {"TGA 2, 32 bits, top-down, with footer", Tga({2, 32, true}, kReference, true), ImageFormat::Tga, kReference},
        {"TGA 2, 16 bits", Tga({2, 16, true}, kReference), ImageFormat::Tga, FiveBits(kReference)},
        {"TGA 3 grey", Tga({3, 8, false}, greyRed), ImageFormat::Tga, greyRed},
        {"TGA 10 runs, 32 bits", Tga({10, 32, false, true}, kReference), ImageFormat::Tga, kReference},
        {"TGA 10 runs, 24 bits, top-down", Tga({10, 24, true, true}, kReference), ImageFormat::Tga,
         Opaque(kReference)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectImageFormat(c.bytes.data(), c.bytes.size()), c.format) << c.what;
        Image image;
        std::string error;
        // An assertion, since comparing the pixels of a picture that failed to decode would only
        // add noise.
        ASSERT_TRUE(DecodeImage(c.bytes.data(), c.bytes.size(), &image, &error)) << c.what << ": " << error;
        EXPECT_EQ(image.width, kW) << c.what;
        EXPECT_EQ(image.height, kH) << c.what;
        EXPECT_EQ(image.rgba, c.expected) << c.what;
    }
    // The extensions come without a dot.
    EXPECT_STREQ(ImageFormatExtension(ImageFormat::Tiff), "tiff");
    EXPECT_STREQ(ImageFormatExtension(ImageFormat::Jpeg), "jpg");
}

TEST_F(ImageDecodeTest, AFileIsReadByItsContentWhateverItIsCalled) {
    // Three of the names carry another format's extension, so choosing a decoder by name would
    // fail on them. The last has the right one, in capitals.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"png_named.jpg", Png(kW, kH, 8, 6, RowsOf(kReference, 4))},
        {"tga_named.png", Tga({2, 32, true}, kReference)},
        {"tiff_named.tga", Tiff(dir, 4, 8)},
        {"plain.TGA", Tga({10, 32, false, true}, kReference)},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = dir + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is loaded.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        Image image;
        std::string error;
        ASSERT_TRUE(LoadImageFile(path, &image, &error)) << name << ": " << error;
        EXPECT_EQ(image.rgba, kReference) << name;
    }
}

TEST_F(ImageDecodeTest, AnAlphaPictureGivesItsIntensityAsAlpha) {
    const Bytes colour = Png(kW, kH, 8, 2, RowsOf(kReference, 3));
    // A grey alpha picture: its value is the alpha as it stands.
    Bytes greyAlpha;
    std::vector<Bytes> greyRows(kH);
    // Both ends of the range and the values around the middle, where a threshold or a rescaling
    // would show up.
    const uint8_t alphas[kW * kH] = {0, 1, 127, 128, 254, 255};
    // Pixels 0 to 2 go to the first row and 3 to 5 to the second.
    for (int i = 0; i < kW * kH; ++i) greyRows[i / kW].push_back(alphas[i]);
    Image merged;
    std::string error;
    const Bytes grey = Png(kW, kH, 8, 0, greyRows);
    ASSERT_TRUE(DecodeImageWithAlpha(colour.data(), colour.size(), grey.data(), grey.size(), &merged, &error)) << error;
    for (int i = 0; i < kW * kH; ++i) {
        EXPECT_EQ(merged.rgba[i * 4 + 3], alphas[i]) << i;
        EXPECT_EQ(merged.rgba[i * 4], kReference[i * 4]) << i;  // colour untouched
    }
    // An RGB alpha picture (a JPEG-like colour one): round(0.299 R + 0.587 G + 0.114 B).
    const Bytes rgbAlpha = Tga({2, 24, true}, kReference);
    ASSERT_TRUE(DecodeImageWithAlpha(colour.data(), colour.size(), rgbAlpha.data(), rgbAlpha.size(), &merged, &error));
    // The mixed colours: (10, 20, 30) gives 2.99 + 11.74 + 3.42 = 18.15, and (200, 100, 50) gives
    // 59.8 + 58.7 + 5.7 = 124.2.
    const uint8_t luma[kW * kH] = {76, 150, 29, 18, 124, 255};  // e.g. 0.299 * 255 = 76.2; 0.587 * 255 = 149.7
    for (int i = 0; i < kW * kH; ++i) EXPECT_EQ(merged.rgba[i * 4 + 3], luma[i]) << i;
    // Different sizes fail, and the colour picture is left as it was.
    const Bytes small = Png(1, 1, 8, 0, {{9}});
    EXPECT_FALSE(DecodeImageWithAlpha(colour.data(), colour.size(), small.data(), small.size(), &merged, &error));
    // The message has to name the size of the picture that doesn't fit.
    EXPECT_NE(error.find("1x1"), std::string::npos) << error;
    Image picture;
    // Decoded separately so that MergeAlpha() can be called directly and its effect on the colour
    // picture compared before and after the failure.
    ASSERT_TRUE(DecodeImage(colour.data(), colour.size(), &picture, &error));
    Image one;
    ASSERT_TRUE(DecodeImage(small.data(), small.size(), &one, &error));
    const Bytes before = picture.rgba;
    EXPECT_FALSE(MergeAlpha(&picture, one, &error));
    EXPECT_EQ(picture.rgba, before);
    // A broken alpha picture fails the pair.
    EXPECT_FALSE(DecodeImageWithAlpha(colour.data(), colour.size(), small.data(), 20, &merged, &error));
}

TEST_F(ImageDecodeTest, PicturesOverTheSizeLimitFailFromTheirHeader) {
    // Headers declaring 100,000 pixels on a side, with next to no data behind them.
    Bytes tga = Tga({2, 32, false}, kReference);
    // Low byte first, 0x86A0 is 34464, which is what remains of 100000 in a 16-bit field. The
    // height stays 2, so the width alone has to trigger the refusal.
    tga[12] = 0xA0, tga[13] = 0x86;  // width 34,464
    Bytes tgaHigh = Tga({2, 32, false}, kReference);
    // 0x2001 is one more than the limit of 8192 (0x2000), this time in the height with a width of
    // 3.
    tgaHigh[14] = 0x01, tgaHigh[15] = 0x20;  // height 8,193
    Bytes tiff = Tiff(dir, 3, 8);
    {
        const std::string path = dir + "/huge.tiff";
        TIFF* out = TIFFOpen(path.c_str(), "w");
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 100000);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, 100000);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // With one row per strip, writing a single row is enough: 100000 pixels of three bytes,
        // and no other strip gets any data.
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
        Bytes row(300000, 7);
        TIFFWriteScanline(out, row.data(), 0, 0);
        TIFFClose(out);
        tiff = ReadFile(path);
    }
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"PNG", Png(100000, 100000, 8, 6, {{}})},
        {"PNG one past", Png(kMaxImageSide + 1, 1, 8, 6, {{}})},
        {"TGA", tga},
        {"TGA one past", tgaHigh},
        {"TIFF", tiff},
    };
    for (const auto& [what, bytes] : cases) {
        Image image;
        std::string error;
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), &image, &error)) << what;
        // These files also lack most of their pixels, so a plain failure would prove little; the
        // text shows that the size was the reason. The number is written out here and in the TGA
        // bytes above, so a change of kMaxImageSide must be followed in both.
        EXPECT_NE(error.find("over 8192"), std::string::npos) << what << ": " << error;
    }
}

TEST_F(ImageDecodeTest, DamagedOrUnknownBytesFailWithoutTouchingTheResult) {
    const Bytes png = Png(kW, kH, 8, 6, RowsOf(kReference, 4));
    const Bytes tiff = Tiff(dir, 4, 8);
    const Bytes tga = Tga({10, 32, false, true}, kReference);
    Bytes mappedOutside = Tga({1, 8, false}, kReference);
    // This file has no footer, so its last byte is the index of the last stored pixel.
    mappedOutside.back() = 200;  // an index past the six map entries
    Bytes badDepth = Tga({2, 24, false}, kReference);
    // Byte 16 of the header is the pixel depth.
    badDepth[16] = 12;
    // The cuts fall at different stages. Seven bytes are one short of the PNG signature. Twenty
    // bytes off the PNG take the 12-byte IEND, the CRC of IDAT and the last four bytes of the
    // compressed stream. Three bytes off the TGA leave its last run with a packet byte and one of
    // four colour bytes.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"seven bytes of PNG", Bytes(png.begin(), png.begin() + 7)},
        {"text", Bytes({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'})},
        {"PNG cut short", Bytes(png.begin(), png.end() - 20)},
        {"TIFF cut short", Bytes(tiff.begin(), tiff.begin() + 12)},
        {"TGA header only", Bytes(tga.begin(), tga.begin() + 18)},
        {"TGA runs cut short", Bytes(tga.begin(), tga.end() - 3)},
        {"TGA index outside its map", mappedOutside},
        {"TGA of 12 bits", badDepth},
    };
    for (const auto& [what, bytes] : cases) {
        Image image;
        // A marker no case could produce: if it is still there after the failure, the decoder left
        // the caller's image alone.
        image.width = 77;
        std::string error;
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), &image, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(image.width, 77) << what;
    }
    // Every prefix of each good file fails or decodes to a whole picture, and never reads past its end.
    for (const Bytes* whole : {&png, &tiff, &tga}) {
        for (size_t length = 0; length < whole->size(); ++length) {
            // Copied into a buffer of its own, so a read past the prefix can't quietly land on the
            // remaining bytes of the whole file. Length 0 covers empty input.
            const Bytes prefix(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(length));
            Image image;
            // Also exercises a null error pointer, which has to be accepted on failure as well as
            // on success.
            if (DecodeImage(prefix.data(), prefix.size(), &image, nullptr)) {
                EXPECT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * image.height * 4);
            }
        }
    }
}

}  // namespace
}  // namespace eng
