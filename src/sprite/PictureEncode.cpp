/*
 * Turns 8-bit pixel buffers into JPEG or PNG bytes in memory, left in *out. The JPEG path feeds
 * libjpeg one row at a time and drops alpha; the PNG path hands libpng the whole buffer in one
 * call, and the grey and RGBA variants only fix its channel count. Rows must be packed without
 * padding. No state is kept between calls.
 */
#include "sprite/PictureEncode.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>



bool EncodeJpeg(const std::vector<uint8_t>& rgba, int width, int height, int quality, std::vector<uint8_t>* out) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the sampling factors come later
    // because this call would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution chroma: flat colour blocks keep their colour up to their edges.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const uint8_t* in = rgba.data() + static_cast<size_t>(info.next_scanline) * width * 4;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = in[x * 4];
            row[x * 3 + 1] = in[x * 4 + 1];
            row[x * 3 + 2] = in[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_finish_compress settles the final buffer and size, so the copy comes after it.
    // Destroying the compressor does not release this memory; the free below does.
    out->assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

bool EncodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels, std::vector<uint8_t>* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This pass has no destination and only measures. The second call takes size as the capacity
    // and sets it to the bytes written.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) return false;
    out->resize(size);
    if (!png_image_write_to_memory(&image, out->data(), &size, 0, pixels.data(), 0, nullptr)) return false;
    out->resize(size);
    return true;
}

bool EncodeGreyPng(const std::vector<uint8_t>& grey, int width, int height, std::vector<uint8_t>* out) {
    return EncodePng(grey, width, height, 1, out);
}

bool EncodeRgbaPng(const std::vector<uint8_t>& rgba, int width, int height, std::vector<uint8_t>* out) {
    return EncodePng(rgba, width, height, 4, out);
}

