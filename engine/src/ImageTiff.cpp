// TIFF through libtiff, read from memory. 8-bit grey, grey + alpha, RGB and
// RGBA in one plane are read row by row as they are stored, so the alpha stays
// straight; any other layout goes through libtiff's RGBA reader, whose
// premultiplied alpha is undone.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ImageCodecs.h"

namespace eng {
namespace {

// The client handle that libtiff passes back to the callbacks below. It borrows the caller's
// bytes, and at is the read position, so both have to stay alive until TIFFClose.
struct MemoryFile {
    const uint8_t* bytes;
    size_t length;
    toff_t at = 0;
    std::string* message;
};

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // Testing at first keeps length - at from wrapping after a seek past the end. With 100 bytes,
    // at 90 and a request for 20, the copy is 10 bytes long and the short count tells libtiff that
    // the data has ended.
    if (size <= 0 || file->at >= file->length) return 0;
    const size_t count = std::min(static_cast<size_t>(size), static_cast<size_t>(file->length - file->at));
    std::memcpy(buffer, file->bytes + file->at, count);
    file->at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = file->at;
    else if (whence == SEEK_END) base = file->length;
    // Offsets past the end are allowed, as for a file; reads there give nothing.
    const uint64_t target = base + offset;
    // An offset that wraps the 64-bit sum fails here, before at is touched, so the old position
    // stays valid.
    if (target < base) return static_cast<toff_t>(-1);
    file->at = target;
    return file->at;
}

int Close(thandle_t) {
    return 0;
}

toff_t FileSize(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->length;
}

// Returning 0 says the data can't be mapped, so libtiff fetches it through Read and Seek. The "m"
// in the open mode asks for the same.
int NoMap(thandle_t, void**, toff_t*) {
    return 0;
}

void NoUnmap(thandle_t, void*, toff_t) {}

// Keeps the first error of a decode and ignores later ones; text beyond 255 characters is cut.
// Returning 1 marks the error as handled, so libtiff's global handler stays quiet.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* message = static_cast<std::string*>(user);
    if (message->empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        *message = text;
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Whether the extra sample (the alpha) is stored premultiplied.
bool AssociatedAlpha(TIFF* tiff) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    // A file without the tag counts as straight alpha. The kinds array belongs to libtiff and must
    // not be freed here.
    return TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0 && kinds &&
           kinds[0] == EXTRASAMPLE_ASSOCALPHA;
}

// Adding a / 2 rounds to nearest: c = 64 with a = 128 gives 16384 / 128 = 128. A colour above its
// alpha is capped at 255, and zero alpha gives 0 instead of a division by zero.
uint8_t Unpremultiplied(uint32_t c, uint32_t a) {
    return static_cast<uint8_t>(a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a));
}

// Rows as stored: 8-bit samples in one plane, 1 to 4 samples a pixel.
bool ReadRows(TIFF* tiff, uint32_t width, uint32_t height, uint16_t samples, uint16_t photometric, Image* image) {
    const bool premultiplied = (samples == 2 || samples == 4) && AssociatedAlpha(tiff);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
    // The inner loop reads width * samples bytes from each row, so a shorter scanline would take
    // it past the buffer.
    if (row.size() < static_cast<size_t>(width) * samples) return false;
    // The caller must have sized rgba to width * height * 4; out runs through it without further
    // checks.
    uint8_t* out = image->rgba.data();
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are asked for in rising order because libtiff can't jump freely between the rows of
        // a compressed strip.
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) return false;
        const uint8_t* in = row.data();
        for (uint32_t x = 0; x < width; ++x, in += samples, out += 4) {
            if (samples <= 2) {
                const uint8_t grey = inverted ? static_cast<uint8_t>(255 - in[0]) : in[0];
                out[0] = out[1] = out[2] = grey;
                out[3] = samples == 2 ? in[1] : 255;
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = samples == 4 ? in[3] : 255;
            }
            // Needs out[3] already set; only the three colours change.
            if (premultiplied) {
                for (int c = 0; c < 3; ++c) out[c] = Unpremultiplied(out[c], out[3]);
            }
        }
    }
    return true;
}

bool ReadThroughRgba(TIFF* tiff, uint32_t width, uint32_t height, Image* image) {
    // The cast comes first so that the product is formed in size_t and not in 32 bits.
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    // The top-left orientation makes the raster run from the top row down, the order in which out
    // is filled. The final 0 lets libtiff carry on after a decoding error, so a damaged file can
    // still give a partial picture.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) return false;
    uint8_t* out = image->rgba.data();
    for (uint32_t pixel : raster) {
        const uint32_t a = TIFFGetA(pixel);
        out[0] = Unpremultiplied(TIFFGetR(pixel), a);
        out[1] = Unpremultiplied(TIFFGetG(pixel), a);
        out[2] = Unpremultiplied(TIFFGetB(pixel), a);
        out[3] = static_cast<uint8_t>(a);
        out += 4;
    }
    return true;
}

}  // namespace

// Writes *image only on success and *error on each failure; once the file is open, every path out
// closes it.
bool DecodeTiff(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    std::string message;
    MemoryFile file{bytes, length, 0, &message};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // The handlers are set before opening so that errors found while opening already land in
    // message.
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, nullptr);
    // No single buffer of libtiff's may outgrow the largest picture allowed.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxImageSide) * kMaxImageSide * 4);
    TIFF* tiff = TIFFClientOpenExt("picture", "rm", &file, Read, Write, Seek, Close, FileSize, NoMap, NoUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        *error = "broken TIFF: " + (message.empty() ? std::string("no directory") : message);
        return false;
    }
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // Checked before the resize below, so the file's own numbers can't ask for an unlimited
    // allocation.
    if (BadImageSize(width, height)) {
        *error = ImageSizeError("TIFF", width, height);
        TIFFClose(tiff);
        return false;
    }
    Image decoded;
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.rgba.resize(static_cast<size_t>(width) * height * 4);
    const bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && samples <= 2;
    const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
    // Scanline reading doesn't work on tiled files, and ReadRows takes one byte per sample with
    // the samples side by side. A 16-bit RGB or a palette picture therefore goes to
    // ReadThroughRgba.
    const bool plain = bits == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) && (grey || rgb);
    const bool ok = plain ? ReadRows(tiff, width, height, samples, photometric, &decoded)
                          : ReadThroughRgba(tiff, width, height, &decoded);
    TIFFClose(tiff);
    if (!ok) {
        *error = "broken TIFF: " + (message.empty() ? std::string("cannot read the pixels") : message);
        return false;
    }
    *image = std::move(decoded);
    return true;
}

}  // namespace eng
