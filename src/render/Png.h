#pragma once
// PNG files of RGBA8 images: written for screenshots, read back by tests and tools.
#include <cstdint>
#include <string>
#include <vector>

namespace Tarnwick::Render {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom
    const std::uint8_t* Pixel(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
};

std::vector<std::uint8_t> EncodePng(const Image& image);
// False (with a reason) on an unwritable path.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);
// Reads 8-bit RGB or RGBA, non-interlaced, any filter; false with a reason otherwise.
bool DecodePng(const std::vector<std::uint8_t>& bytes, Image& out, std::string* error = nullptr);
bool ReadPng(const std::string& path, Image& out, std::string* error = nullptr);

}  // namespace Tarnwick::Render
