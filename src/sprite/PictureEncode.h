#pragma once
// Writing pictures: the packed-sprite tool stores an RGBA source as a JPEG
// colour picture and a grey PNG alpha picture, and writes merged pictures as
// PNG. Input rows are top row first.
#include <cstdint>
#include <vector>

// The RGB channels of straight RGBA8 pixels as a JPEG (full-resolution chroma,
// so flat colour blocks keep their colour up to their edges).
bool EncodeJpeg(const std::vector<uint8_t>& rgba, int width, int height, int quality, std::vector<uint8_t>* out);
// pixels of 1 (grey), 3 (RGB) or 4 (RGBA) bytes as a PNG.
bool EncodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels, std::vector<uint8_t>* out);
// One byte per pixel as a grey PNG.
bool EncodeGreyPng(const std::vector<uint8_t>& grey, int width, int height, std::vector<uint8_t>* out);
// Straight RGBA8 pixels as an RGBA PNG.
bool EncodeRgbaPng(const std::vector<uint8_t>& rgba, int width, int height, std::vector<uint8_t>* out);
