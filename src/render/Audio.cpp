/*
 * Synthesises one short clip per sound cue and mixes the playing ones into SDL's output stream.
 * The constructor builds the clips, Open starts the device, and Play adds a voice that Mix, called
 * from SDL's callback, advances until its clip ends. Voices and volume are shared with the audio
 * thread, so the game side changes them under the device lock or after the device is closed.
 */
#include "render/Audio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

namespace Tarnwick::Render {

SoundClip MakeClip(SoundCue cue, int sampleRate) {
    SoundClip c;
    c.sampleRate = sampleRate;
    const float sr = static_cast<float>(sampleRate);
    const float twoPi = 6.2831853f;
    // A fixed seed makes every build of a clip identical. The xorshift steps need a nonzero state,
    // since zero would stay zero.
    std::uint32_t noise = 0x12345678u;
    auto white = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<float>(noise & 0xffff) / 32767.5f - 1.0f;
    };
    float seconds = cue == SoundCue::Shot ? 0.12f : cue == SoundCue::Hit ? 0.18f : 0.28f;
    std::size_t n = static_cast<std::size_t>(seconds * sr);
    c.samples.resize(n);
    float low = 0, phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / sr;
        float env = std::exp(-t * (cue == SoundCue::Spawn ? 9.0f : 30.0f));
        // Fades in over the first 2.5 ms (t * 400 reaches 1), so that the clip doesn't start with
        // a click.
        float attack = std::min(1.0f, t * 400.0f);
        float v = 0;
        if (cue == SoundCue::Shot) {
            float w = white();
            low += 0.35f * (w - low);
            v = (w - low) * 0.8f;  // high-passed noise: a whoosh
        } else if (cue == SoundCue::Hit) {
            // Phase is summed sample by sample because the pitch slides, here from 140 Hz down to
            // 80 Hz; computing it as frequency times t would bend the sweep.
            phase += twoPi * (140.0f - 60.0f * t / seconds) / sr;
            v = 0.8f * std::sin(phase) + 0.25f * white();
        } else {
            phase += twoPi * (440.0f + 880.0f * t / seconds) / sr;
            v = 0.6f * std::sin(phase);
        }
        c.samples[i] = std::clamp(v * env * attack, -1.0f, 1.0f);
    }
    return c;
}

AudioOutput::AudioOutput() {
    // The order must follow the SoundCue values, because Play uses the cue's number as the index
    // into clips_.
    for (SoundCue cue : {SoundCue::Shot, SoundCue::Hit, SoundCue::Spawn}) clips_.push_back(MakeClip(cue));
}

AudioOutput::~AudioOutput() { Close(); }

void AudioOutput::Close() {
    // Closing the device ends the callback, so voices_ can then be cleared without a lock. The
    // subsystem has its own flag because it may be running though no device opened.
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    voices_.clear();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

namespace {
void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<AudioOutput*>(user);
    // len is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    self->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2), 2);
}
}  // namespace

bool AudioOutput::Open() {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = this;
    // The final 0 allows no format changes: SDL converts if needed, and the callback can rely on
    // stereo floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) return false;
    channels_ = have.channels;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::SetMasterVolume(float volume) {
    if (device_) SDL_LockAudioDevice(device_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (device_) SDL_UnlockAudioDevice(device_);
}

void AudioOutput::Play(SoundCue cue, double now) {
    int k = static_cast<int>(cue);
    // A negative time means the cue has not played yet. A merged repeat leaves the stored time
    // alone, so a steady stream still sounds about every 0.06 s.
    if (lastPlayed_[k] >= 0 && now - lastPlayed_[k] < 0.06) return;
    lastPlayed_[k] = now;
    ++started_;
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    // At 16 voices a new sound is dropped. The stored pointer stays valid because clips_ is not
    // changed after construction.
    if (voices_.size() < 16) voices_.push_back({&clips_[static_cast<std::size_t>(k)], 0});
    SDL_UnlockAudioDevice(device_);
}

void AudioOutput::Mix(float* out, int frames, int channels) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
    for (Voice& v : voices_) {
        for (int f = 0; f < frames && v.position < v.clip->samples.size(); ++f, ++v.position) {
            float s = v.clip->samples[v.position] * volume_ * 0.5f;
            for (int ch = 0; ch < channels; ++ch) out[f * channels + ch] += s;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.position >= v.clip->samples.size(); }),
                  voices_.end());
    // Voices are summed at half level, so several loud ones together can pass 1 and are cut off
    // here.
    for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace Tarnwick::Render
