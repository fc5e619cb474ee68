// PNG files, generated sounds, key codes and the canvas fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "render/Audio.h"
#include "render/Mat4.h"
#include "render/Png.h"
#include "render/SdlKeys.h"
#include "render/WidgetDrawer.h"

namespace Tarnwick::Render {
namespace {

using Platform::Key;

// Every channel follows its own formula, so swapped channels, rows or columns change the result.
// Alpha varies too, falling from 255 by one per column, which exposes an encoder that drops it.
Image Gradient(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 13);
            p[2] = static_cast<std::uint8_t>((x * y) & 0xff);
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    return img;
}

TEST(PngTest, RoundTripKeepsEveryPixel) {
    // Unequal, odd sides make a mix-up of width and height or an assumption about row alignment
    // visible.
    Image in = Gradient(37, 19);
    Image out;
    std::string error;
    ASSERT_TRUE(DecodePng(EncodePng(in), out, &error)) << error;
    EXPECT_EQ(out.width, 37);
    EXPECT_EQ(out.height, 19);
    EXPECT_EQ(out.rgba, in.rgba);
}

// Each case damages a file in a different way, and all of them must fail with a message and not
// just with false.
TEST(PngTest, DamagedFilesAreRefusedWithAReason) {
    std::vector<std::uint8_t> good = EncodePng(Gradient(8, 8));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    auto flipped = good;
    flipped[40] ^= 0x55;  // inside the image data: its checksum no longer holds
    cases.push_back({"checksum", flipped});
    // Keeps only the first half of a valid file, so the decoder must notice the end of its input.
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))});
    auto signature = good;
    // Byte 1 is the P of the PNG signature, so the rest of the file is intact and only the
    // signature check can refuse it.
    signature[1] = 'Q';
    cases.push_back({"signature", signature});
    for (const Case& c : cases) {
        Image out;
        std::string error;
        EXPECT_FALSE(DecodePng(c.bytes, out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PngTest, WriteReportsAnUnwritablePath) {
    std::string error;
    EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", Gradient(2, 2), &error));
    EXPECT_FALSE(error.empty());
}

TEST(SoundTest, ClipsAreShortAudibleAndFadeOut) {
    for (SoundCue cue : {SoundCue::Shot, SoundCue::Hit, SoundCue::Spawn}) {
        SoundClip c = MakeClip(cue, 22050);
        SCOPED_TRACE(static_cast<int>(cue));
        ASSERT_FALSE(c.samples.empty());
        EXPECT_GT(c.seconds(), 0.05f);
        EXPECT_LT(c.seconds(), 0.5f);
        // Largest absolute sample in the half-open range from..to. The test compares the first
        // quarter with the last: the start must exceed 0.1 to be audible, and the end must stay
        // below half of the start.
        auto peak = [&](std::size_t from, std::size_t to) {
            float m = 0;
            for (std::size_t i = from; i < to; ++i) m = std::max(m, std::fabs(c.samples[i]));
            return m;
        };
        std::size_t n = c.samples.size();
        EXPECT_GT(peak(0, n / 4), 0.1f);
        // Samples beyond 1.0 lie outside the range of float audio and would clip.
        EXPECT_LE(peak(0, n), 1.0f);
        EXPECT_LT(peak(n * 3 / 4, n), peak(0, n / 4) * 0.5f);
    }
    EXPECT_NE(MakeClip(SoundCue::Shot).samples, MakeClip(SoundCue::Hit).samples);
}

TEST(SoundTest, OutputWithoutDeviceCountsCuesAndMergesVolleys) {
    AudioOutput out;  // never opened: silent
    out.Play(SoundCue::Shot, 1.0);
    out.Play(SoundCue::Shot, 1.01);
    out.Play(SoundCue::Hit, 1.01);
    out.Play(SoundCue::Shot, 1.2);
    // Of four calls three start a voice. The shot at 1.01 comes 0.01 s after the first and merges
    // with it, the hit at the same time is another cue and counts, and the shot at 1.2 is late
    // enough to count again.
    EXPECT_EQ(out.voicesStarted(), 3);
    // Volumes outside 0 to 1 are clamped to the nearest bound.
    out.SetMasterVolume(3);
    EXPECT_EQ(out.masterVolume(), 1.0f);
    out.SetMasterVolume(-1);
    EXPECT_EQ(out.masterVolume(), 0.0f);
    // Filled with ones, so the check fails if Mix leaves the buffer untouched: silence has to be
    // written. The 64 samples are 32 frames of 2 channels.
    std::vector<float> buffer(64, 1.0f);
    out.Mix(buffer.data(), 32, 2);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 0.0f; }));
}

TEST(KeysTest, ScancodesMapToTheInputKeys) {
    // USB HID usage numbers, which SDL scancodes are.
    struct Case {
        int scancode;
        Key key;
    } cases[] = {{4, Key::A},        {29, Key::Z},           {30, Key::Digit1},   {38, Key::Digit9},
                 {39, Key::Digit0},  {40, Key::Enter},       {41, Key::Escape},   {68, Key::F11},
                 {82, Key::UpArrow}, {88, Key::NumpadEnter}, {98, Key::Numpad0},  {99, Key::NumpadPeriod},
                 {89, Key::Numpad1}, {225, Key::LeftShift}};
    for (const Case& c : cases) EXPECT_EQ(KeyFromScancode(c.scancode), c.key) << c.scancode;
    // Codes without a key, here 0 and one far above the mapped range, give an empty result.
    EXPECT_FALSE(KeyFromScancode(0).has_value());
    EXPECT_FALSE(KeyFromScancode(400).has_value());
}

// Walks all scancodes and counts how often each key is produced. A key without a scancode is
// created as 0 by the map lookup and a key mapped twice reads 2, so both mistakes fail. The loop
// relies on the key values running without gaps up to F12.
TEST(KeysTest, EveryInputKeyHasExactlyOneScancode) {
    std::map<int, int> found;
    for (int sc = 0; sc < 512; ++sc)
        if (auto k = KeyFromScancode(sc)) ++found[static_cast<int>(*k)];
    for (int k = 0; k <= static_cast<int>(Key::F12); ++k)
        EXPECT_EQ(found[k], 1) << Platform::KeyName(static_cast<Key>(k));
}

TEST(CanvasFitTest, ReferenceCanvasScalesToFitAndCentres) {
    // 1280 / 1920 and 720 / 1080 are both 2/3, so the canvas fills the window exactly and needs no
    // offset.
    CanvasFit wide = CanvasFit::For(1280, 720);
    EXPECT_NEAR(wide.scale, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(wide.offset.x, 0.0f, 1e-3f);
    Platform::Vec2 corner = wide.ToScreen({1920, 1080});
    EXPECT_NEAR(corner.x, 1280.0f, 1e-2f);
    EXPECT_NEAR(corner.y, 720.0f, 1e-2f);
    // The smaller ratio decides: 960 / 1920 = 0.5 against 960 / 1080 = 0.89. The canvas is then
    // 540 high, leaving 210 above and below.
    CanvasFit square = CanvasFit::For(960, 960);
    EXPECT_NEAR(square.scale, 0.5f, 1e-5f);
    EXPECT_NEAR(square.offset.y, (960.0f - 540.0f) / 2.0f, 1e-3f);
}

TEST(Mat4Test, CameraSeesWhatIsInFrontWithNearAndFarDepths) {
    using Platform::Quat;
    using Platform::Vec3;
    Vec3 eye{0, 10, -20};
    Quat look = Quat::LookRotation(Vec3{0, -10, 20});
    // The view matrix stands on the right so that it is applied first, before the projection.
    Mat4 vp = Mat4::Perspective(60, 16.0f / 9.0f, 1, 100) * Mat4::View(eye, look);
    float c[4];
    // The camera looks from its position straight at the origin, so this point must land in the
    // centre of the screen, with a positive w because it lies in front.
    vp.Apply({0, 0, 0}, c);
    EXPECT_NEAR(c[0] / c[3], 0.0f, 1e-4f);
    EXPECT_NEAR(c[1] / c[3], 0.0f, 1e-4f);
    EXPECT_GT(c[3], 0.0f);
    vp.Apply({5, 0, 0}, c);
    EXPECT_GT(c[0] / c[3], 0.0f) << "+x is to the right";
    float n[4], f[4];
    // Tested without a view matrix: points lie directly in camera space, where +z is forward. The
    // near plane at 1 maps to depth -1 and the far plane at 100 to +1, the range OpenGL uses.
    Mat4 p = Mat4::Perspective(60, 1, 1, 100);
    p.Apply({0, 0, 1}, n);
    p.Apply({0, 0, 100}, f);
    EXPECT_NEAR(n[2] / n[3], -1.0f, 1e-4f);
    EXPECT_NEAR(f[2] / f[3], 1.0f, 1e-4f);
    // A point 5 units behind the eye gets a negative w, the sign by which clipping tells it from
    // points in front.
    vp.Apply(eye + look * Vec3{0, 0, -5}, c);
    EXPECT_LT(c[3], 0.0f) << "behind the camera";
}

}  // namespace
}  // namespace Tarnwick::Render
