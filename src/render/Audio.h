#pragma once
// Short generated sounds (shots, hits, spawns) played through SDL audio.
// Without an audio device everything still works and nothing is heard.
#include <cstdint>
#include <vector>

#include "render/FrameBuilder.h"

namespace Tarnwick::Render {

struct SoundClip {
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, -1..1
    float seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(sampleRate); }
};

// Shot: a bright noise burst; hit: a low thump with grit; spawn: a rising chirp.
SoundClip MakeClip(SoundCue cue, int sampleRate = 44100);

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // False when no device can be opened; the output then stays silent.
    bool Open();
    bool isOpen() const { return device_ != 0; }
    void Close();
    void SetMasterVolume(float volume);  // 0..1
    float masterVolume() const { return volume_; }
    // Repeats of one cue within a few frames merge, so a volley is one sound.
    void Play(SoundCue cue, double now);
    int voicesStarted() const { return started_; }

    // Mixes into out (interleaved float, `channels` per frame); runs on the audio thread.
    void Mix(float* out, int frames, int channels);

private:
    struct Voice {
        const SoundClip* clip;
        std::size_t position;
    };
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    int channels_ = 2;
    float volume_ = 1.0f;
    std::vector<SoundClip> clips_;
    std::vector<Voice> voices_;
    double lastPlayed_[3] = {-1, -1, -1};
    int started_ = 0;
};

}  // namespace Tarnwick::Render
