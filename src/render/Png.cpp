/*
 * Turns RGBA images into PNG bytes and reads 8-bit RGB or RGBA files back, with zlib doing the
 * compression and the checksums. Encoding filters the rows, packs them into one stream and wraps
 * it in chunks; decoding walks the chunks, joins their image data, unpacks it and undoes the
 * filters row by row. The path functions only move bytes to and from disk around these two.
 * Decoding and file errors come back as false, with a reason if the caller passed a string.
 */
#include "render/Png.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace Tarnwick::Render {

namespace {

// Most significant byte first, as PNG stores its numbers: 258 is appended as 0, 0, 1, 2.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The stored length counts the data alone, while the checksum covers type and data, so start is
// taken after the length is written.
void Chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<std::uint32_t>(crc));
}

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Picks whichever of left (a), up (b) and upper left (c) is nearest to a + b - c; ties go to a,
// then b, an order the format fixes. With 10, 20 and 12 the estimate is 18, the distances are 8, 2
// and 6, and b wins.
int Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

// The image must hold width * height * 4 bytes; the rows are read without a check.
std::vector<std::uint8_t> EncodePng(const Image& image) {
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // Filter "up" compresses flat sky and ground much better than none.
        raw.push_back(y == 0 ? 0 : 2);
        const std::uint8_t* row = image.rgba.data() + static_cast<std::size_t>(y) * stride;
        // Differences wrap at 8 bits: a 5 below a 10 is stored as 251, and decoding adds 10 + 251
        // = 261, which cuts back to 5.
        for (std::size_t i = 0; i < stride; ++i)
            raw.push_back(y == 0 ? row[i] : static_cast<std::uint8_t>(row[i] - row[i - stride]));
    }
    // The bound is the worst case; compress2 replaces size with the real length, hence the resize
    // after it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    packed.resize(size);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(image.width));
    Put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    std::vector<std::uint8_t> bytes = EncodePng(image);
    std::ofstream f(path, std::ios::binary);
    if (!f) return Fail(error, "cannot open the file for writing");
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return Fail(error, "write failed");
    return true;
}

bool DecodePng(const std::vector<std::uint8_t>& bytes, Image& out, std::string* error) {
    static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSig, 8) != 0) return Fail(error, "not a PNG file");
    std::size_t pos = 8;
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> packed;
    bool ended = false;
    // The smallest chunk takes 12 bytes: length, type and checksum, 4 each.
    while (pos + 12 <= bytes.size() && !ended) {
        std::uint32_t len = Get32(&bytes[pos]);
        // Comparing with what is left, rather than adding len to pos, cannot overflow on a huge
        // len.
        if (len > bytes.size() - pos - 12) return Fail(error, "truncated chunk");
        const std::uint8_t* type = &bytes[pos + 4];
        const std::uint8_t* data = type + 4;
        uLong crc = crc32(0, type, len + 4);
        if (crc != Get32(data + len)) return Fail(error, "bad chunk checksum");
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (len != 13) return Fail(error, "bad header");
            width = static_cast<int>(Get32(data));
            height = static_cast<int>(Get32(data + 4));
            if (data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[12] != 0)
                return Fail(error, "only 8-bit RGB(A) without interlace is read");
            channels = data[9] == 6 ? 4 : 3;
            if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return Fail(error, "bad size");
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // Image data may be split over several chunks at any byte, so the pieces are joined
            // before unpacking.
            packed.insert(packed.end(), data, data + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        pos += 12 + len;
    }
    // channels stays 0 until a header has been read, so it also tells whether one came.
    if (!channels || !ended) return Fail(error, "missing header or end");
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return Fail(error, "bad image data");
    // Up to here a failure leaves out untouched; a bad filter further down leaves it partly
    // filled. The 255 fill makes RGB pictures opaque.
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    // The zeroed prev stands for the missing row above the first one.
    std::vector<std::uint8_t> prev(stride, 0), cur(stride);
    const std::size_t bpp = static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = &raw[static_cast<std::size_t>(y) * (stride + 1)];
        int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours come from bytes already unfiltered, one whole pixel back, and count as 0
            // left of the row.
            int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0, x = line[1 + i];
            switch (filter) {
                case 0: break;
                case 1: x += a; break;
                case 2: x += b; break;
                case 3: x += (a + b) / 2; break;
                case 4: x += Paeth(a, b, c); break;
                default: return Fail(error, "bad filter");
            }
            cur[i] = static_cast<std::uint8_t>(x);
        }
        for (int px = 0; px < width; ++px)
            for (int ch = 0; ch < channels; ++ch)
                out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) * 4 +
                         static_cast<std::size_t>(ch)] = cur[static_cast<std::size_t>(px) * bpp + static_cast<std::size_t>(ch)];
        std::swap(prev, cur);
    }
    return true;
}

bool ReadPng(const std::string& path, Image& out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return Fail(error, "cannot open the file");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return DecodePng(bytes, out, error);
}

}  // namespace Tarnwick::Render
