// Picture decoding: the format by content, then its decoder. PNG goes through
// libpng, with palettes, grey, transparency chunks and 16-bit samples expanded
// or scaled to RGBA8 and the stored values kept (no gamma); JPEG through
// libjpeg as RGB.
#include "eng/Image.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include "ImageCodecs.h"
#include "eng/Services.h"

namespace eng {
namespace {

// Turns the bytes of a picture file into RGBA8 pixels. DecodeImage picks a decoder from the
// leading bytes, or from a footer or type byte for TGA, and lets it fill a local Image that
// replaces the caller's after success. Both libpng and libjpeg report errors by longjmp, so their
// calls sit in small functions that set a jump point and return false, while the functions around
// them own the buffers and word the error. MergeAlpha can then overwrite the alpha channel with
// the brightness of a second picture.
bool StartsWith(const uint8_t* bytes, size_t length, const char* prefix, size_t prefixLength) {
    return length >= prefixLength && std::memcmp(bytes, prefix, prefixLength) == 0;
}

// TGA has no signature at its start, so this looks for the optional footer in the last 18 bytes
// and otherwise accepts a known image type in byte 2. The caller must supply at least three bytes.
// A footer passes whatever the type is, and DecodeTga then refuses types it does not handle.
bool IsTgaHeader(const uint8_t* bytes, size_t length) {
    if (length >= 18) {
        static const char kFooter[18] = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                         'N', '-', 'X', 'F', 'I', 'L', 'E', '.', '\0'};
        if (std::memcmp(bytes + length - 18, kFooter, 18) == 0) return true;
    }
    const uint8_t type = bytes[2];
    return type == 1 || type == 2 || type == 3 || type == 10;
}

// manager has to stay the first member: libjpeg keeps a pointer to it, and OnJpegError casts that
// pointer back to the whole JpegError.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces the default handler, which prints to stderr. Warnings are still counted in
// num_warnings, which DecodeJpegRows checks at the end.
void QuietJpegMessage(j_common_ptr) {}

// libjpeg requires that error_exit never returns, so control jumps back to the setjmp in
// DecodeJpegRows. The text is formatted first, while the details of the error are still in the
// manager.
void OnJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// No C++ object with a destructor lives across the setjmp: the rows go into a
// buffer sized before decoding starts and owned by the caller.
bool DecodeJpegRows(const uint8_t* bytes, size_t length, std::vector<uint8_t>* rgb, int* width, int* height,
                    char* message) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = QuietJpegMessage;
    error.message[0] = '\0';
    // Reached a second time when a libjpeg call below fails. Both message buffers hold
    // JMSG_LENGTH_MAX characters, so the copy keeps its terminator.
    if (setjmp(error.jump)) {
        std::strncpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);
    // message stays empty on this path, and DecodeJpeg takes an empty message to mean a bad size.
    if (BadImageSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;  // the caller names the size
    }
    // Has to come after jpeg_read_header, which sets the default output colour space, and before
    // jpeg_start_decompress, which acts on it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
    rgb->resize(rowBytes * info.output_height);
    // jpeg_read_scanlines advances output_scanline, which serves as both the loop counter and the
    // row index.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb->data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // libjpeg fills a truncated or damaged scan with grey and only warns.
    const bool clean = error.manager.num_warnings == 0;
    // A picture with warnings is refused even though all its rows were read; the text put in
    // message makes DecodeJpeg report it as broken instead of badly sized.
    if (!clean) error.manager.format_message(reinterpret_cast<j_common_ptr>(&info), message);
    jpeg_destroy_decompress(&info);
    return clean;
}

}  // namespace

std::string ImageSizeError(const char* format, uint64_t width, uint64_t height) {
    char text[128];
    std::snprintf(text, sizeof text, "%s of %llux%llu pixels: empty or over %d on a side", format,
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), kMaxImageSide);
    return text;
}

namespace {

// libpng reports errors by longjmp. No C++ object with a destructor lives
// across a setjmp here: the caller sizes the pixel buffer between the two steps.
struct PngSource {
    const uint8_t* bytes;
    size_t length;
    // Offset of the next unread byte. It never passes length, so length - at cannot wrap.
    size_t at;
    // Stays empty unless libpng raises an error, which lets DecodePng tell a libpng error from a
    // layout that OpenPng turned down.
    char message[256];
};

// The jump lands at the setjmp made last for this png, in OpenPng or in ReadPngRows. The text is
// copied into PngSource because that outlives the libpng structures.
void OnPngError(png_structp png, png_const_charp text) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", text ? text : "error");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs just when enough bytes are left.
    if (count > source->length - source->at) png_error(png, "cut short");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

// Reads the header and asks for 8-bit RGBA rows, values as stored (no gamma).
bool OpenPng(png_structp png, png_infop info, uint32_t* width, uint32_t* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, png_get_error_ptr(png), ReadPngBytes);
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);  // the size is checked by the caller, with its own message
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    // A bad size still counts as success here; DecodePng tests the size again and words that error
    // itself.
    if (BadImageSize(*width, *height)) return true;
    const int depth = png_get_bit_depth(png, info), kind = png_get_color_type(png, info);
    // Scaling rounds to the nearest 8-bit value, where dropping the low byte would not: 0x00FF
    // becomes 1 instead of 0.
    if (depth == 16) png_set_scale_16(png);
    if (kind == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (kind == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (kind == PNG_COLOR_TYPE_GRAY || kind == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // The last missing channel: pictures with neither an alpha channel nor a tRNS chunk get an
    // opaque fourth byte, so that the accepted layouts all end up with four bytes a pixel.
    if (!(kind & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // ReadPngRows steps through the buffer by width * 4, so a row of another size must not get
    // that far. Returning false without a message leads to "unsupported layout".
    return png_get_rowbytes(png, info) == static_cast<size_t>(*width) * 4;
}

bool ReadPngRows(png_structp png, png_infop info, uint8_t* pixels, uint32_t width, uint32_t height) {
    // A new jump point is needed because the one set in OpenPng died when that function returned.
    if (setjmp(png_jmpbuf(png))) return false;
    const int passes = png_set_interlace_handling(png);
    // An interlaced picture takes several passes over the same rows, each filling in more pixels,
    // so the buffer must keep its contents between passes.
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) png_read_row(png, pixels + static_cast<size_t>(y) * width * 4, nullptr);
    }
    // Reads on to the end chunk, so a file cut off after its pixel data also fails.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool DecodePng(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    PngSource source{bytes, length, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers a failure of either create call; png_destroy_read_struct accepts a null png.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "PNG: out of memory";
        return false;
    }
    uint32_t width = 0, height = 0;
    bool ok = OpenPng(png, info, &width, &height);
    if (ok && BadImageSize(width, height)) {
        *error = ImageSizeError("PNG", width, height);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    std::vector<uint8_t> pixels;
    if (ok) {
        // The cast comes first so that the product is computed in size_t, not in 32 bits.
        pixels.resize(static_cast<size_t>(width) * height * 4);
        ok = ReadPngRows(png, info, pixels.data(), width, height);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        *error = std::string("broken PNG: ") + (source.message[0] ? source.message : "unsupported layout");
        return false;
    }
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->rgba = std::move(pixels);
    return true;
}

bool DecodeJpeg(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeJpegRows(bytes, length, &rgb, &width, &height, message)) {
        *error = message[0] ? std::string("broken JPEG: ") + message
                            : ImageSizeError("JPEG", static_cast<uint64_t>(width), static_cast<uint64_t>(height));
        return false;
    }
    image->width = width;
    image->height = height;
    image->rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        image->rgba[i * 4] = rgb[i * 3];
        image->rgba[i * 4 + 1] = rgb[i * 3 + 1];
        image->rgba[i * 4 + 2] = rgb[i * 3 + 2];
        image->rgba[i * 4 + 3] = 255;
    }
    return true;
}

// The fixed signatures are tried before TGA, whose test can rest on a single byte. The minimum of
// 8 bytes also covers the fixed indexes read here and in IsTgaHeader.
ImageFormat DetectImageFormat(const uint8_t* bytes, size_t length) {
    if (!bytes || length < 8) return ImageFormat::Unknown;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return ImageFormat::Jpeg;
    if (StartsWith(bytes, length, "\x89PNG\r\n\x1A\n", 8)) return ImageFormat::Png;
    // Both TIFF signatures contain a zero byte, so the prefix length is passed explicitly.
    if (StartsWith(bytes, length, "II*\0", 4) || StartsWith(bytes, length, "MM\0*", 4)) return ImageFormat::Tiff;
    if (IsTgaHeader(bytes, length)) return ImageFormat::Tga;
    return ImageFormat::Unknown;
}

const char* ImageFormatExtension(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "png";
        case ImageFormat::Jpeg: return "jpg";
        case ImageFormat::Tiff: return "tiff";
        case ImageFormat::Tga: return "tga";
        default: return "";
    }
}

// error may be null here, but the decoders for each format write through it unchecked, so a local
// string stands in.
bool DecodeImage(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (!bytes || !image) {
        *error = "no bytes";
        return false;
    }
    Image decoded;
    bool ok = false;
    switch (DetectImageFormat(bytes, length)) {
        case ImageFormat::Png: ok = DecodePng(bytes, length, &decoded, error); break;
        case ImageFormat::Jpeg: ok = DecodeJpeg(bytes, length, &decoded, error); break;
        case ImageFormat::Tiff: ok = DecodeTiff(bytes, length, &decoded, error); break;
        case ImageFormat::Tga: ok = DecodeTga(bytes, length, &decoded, error); break;
        default: *error = "not a picture this engine reads (PNG, JPEG, TIFF or TGA)"; break;
    }
    if (ok) *image = std::move(decoded);
    return ok;
}

// Both pictures must have the same size, as nothing is rescaled, and each rgba must hold width *
// height * 4 bytes. The alpha channel of the alpha picture itself is ignored.
bool MergeAlpha(Image* colour, const Image& alpha, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (!colour || colour->width != alpha.width || colour->height != alpha.height) {
        char text[128];
        std::snprintf(text, sizeof text, "alpha picture of %dx%d for a colour picture of %dx%d", alpha.width,
                      alpha.height, colour ? colour->width : 0, colour ? colour->height : 0);
        *error = text;
        return false;
    }
    uint8_t* out = colour->rgba.data();
    const uint8_t* in = alpha.rgba.data();
    // The weights add up to 1000, so a grey of 200 gives (200000 + 500) / 1000 = 200, while pure
    // red gives (76245 + 500) / 1000 = 76.
    for (size_t i = 0, n = static_cast<size_t>(alpha.width) * alpha.height; i < n; ++i, out += 4, in += 4) {
        // round(0.299 R + 0.587 G + 0.114 B) in integers: exact for grey.
        out[3] = static_cast<uint8_t>((299u * in[0] + 587u * in[1] + 114u * in[2] + 500u) / 1000u);
    }
    return true;
}

// The mask replaces whatever alpha the colour picture had. Errors of the second decode get a
// prefix, so the caller can tell which input failed.
bool DecodeImageWithAlpha(const uint8_t* colour, size_t colourLength, const uint8_t* alpha, size_t alphaLength,
                          Image* image, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    Image picture, mask;
    if (!DecodeImage(colour, colourLength, &picture, error)) return false;
    if (!DecodeImage(alpha, alphaLength, &mask, error)) {
        *error = "alpha picture: " + *error;
        return false;
    }
    if (!MergeAlpha(&picture, mask, error)) return false;
    *image = std::move(picture);
    return true;
}

bool LoadImageFile(const std::string& path, Image* image, std::string* error) {
    std::vector<char> data;
    if (!FileUtils::shared().getFileData(path, &data)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return DecodeImage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), image, error);
}

}  // namespace eng
