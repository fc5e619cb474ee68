#pragma once
// A sound player object: created where a sound is heard and removed after it.
// Headless nothing is heard; the source keeps what it was asked to play.
#include <string>

#include "platform/Component.h"

namespace Tarnwick::System {

struct AudioSourceState {
    std::string clip;
    float volume = 1;
    int playCount = 0;
    void Play() { ++playCount; }
};

class System_AudioPlayer : public Platform::Component {
public:
    AudioSourceState audioSource;
    float volume = 1;

    void AudioPlay(const std::string& audioClip) {
        audioSource.clip = audioClip;
        audioSource.volume = volume;
        audioSource.Play();
    }
};

}  // namespace Tarnwick::System
