// Picture decoding. PNG goes through libpng's simplified API, which expands
// palettes, grey and 16-bit samples to RGBA8; JPEG through libjpeg as RGB.
#include "eng/Image.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include "eng/Services.h"

namespace eng {
namespace {

bool IsPng(const uint8_t* bytes, size_t length) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

bool IsJpeg(const uint8_t* bytes, size_t length) {
    return length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Reads the header to learn the size, then decodes into a local buffer that is moved into the
// image last, so a failed decode leaves the caller's image as it was.
bool DecodePng(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, length)) {
        *error = std::string("broken PNG: ") + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    // The size is known only once the header is read and the format is set. At four bytes per
    // pixel, a 2 by 3 picture takes 24.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        *error = std::string("broken PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgba = std::move(pixels);
    return true;
}

// The manager has to stay the first member: libjpeg hands back a pointer to it, and OnJpegError
// casts that to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void QuietJpegMessage(j_common_ptr) {}

// libjpeg requires that error_exit does not return, so the text is saved and control jumps back
// into DecodeJpegRows.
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
    // setjmp gives 0 on the direct call and 1 when OnJpegError jumps here from a failed libjpeg
    // call below.
    if (setjmp(error.jump)) {
        std::strncpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // Has to sit between reading the header, which picks a default, and starting the decompressor,
    // which fixes the output format.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
    rgb->resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        // Rows are packed without padding: at width 5 a row is 15 bytes and row 2 starts at byte
        // 30. Reading a row advances output_scanline, which ends the loop.
        JSAMPROW row = rgb->data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // libjpeg fills a truncated or damaged scan with grey and only warns.
    const bool clean = error.manager.num_warnings == 0;
    if (!clean) error.manager.format_message(reinterpret_cast<j_common_ptr>(&info), message);
    jpeg_destroy_decompress(&info);
    // A single warning counts as failure, so a partly grey picture is refused instead of being
    // passed on.
    return clean;
}

bool DecodeJpeg(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeJpegRows(bytes, length, &rgb, &width, &height, message)) {
        *error = std::string("broken JPEG: ") + message;
        return false;
    }
    image->width = width;
    image->height = height;
    image->rgba.resize(static_cast<size_t>(width) * height * 4);
    // JPEG carries no alpha, so the fourth byte is set to opaque. Pixel 2 is read from bytes 6 to
    // 8 and written to bytes 8 to 11.
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        image->rgba[i * 4] = rgb[i * 3];
        image->rgba[i * 4 + 1] = rgb[i * 3 + 1];
        image->rgba[i * 4 + 2] = rgb[i * 3 + 2];
        image->rgba[i * 4 + 3] = 255;
    }
    return true;
}

}  // namespace

// Picks the decoder from the leading bytes alone. A null error pointer is swapped for a local
// string, so the decoders can write their message without checking.
bool DecodeImage(const uint8_t* bytes, size_t length, Image* image, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (!bytes || !image) {
        *error = "no bytes";
        return false;
    }
    if (IsPng(bytes, length)) return DecodePng(bytes, length, image, error);
    if (IsJpeg(bytes, length)) return DecodeJpeg(bytes, length, image, error);
    *error = "neither PNG nor JPEG";
    return false;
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
