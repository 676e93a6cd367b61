#pragma once
// The sound output: SDL's default audio device, opened once, whose callback pulls from one of our mixers.

#include "platform/AudioMixer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo::Platform {

class AudioDevice
{
public:
    // Opens the default output (signed 16-bit stereo, asking for `rate` samples per second) and starts it.
    // Empty, with the reason in `error`, when SDL has no audio or no device opens.
    static std::unique_ptr<AudioDevice> Open(std::uint32_t rate, std::string& error);
    // A device without output: its mixer is run by hand (tests, benchmarks).
    static std::unique_ptr<AudioDevice> CreateDetached(std::uint32_t rate);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    const std::shared_ptr<AudioMixer>& Mixer() const { return m_mixer; }
    // The name of SDL's audio driver ("pulseaudio", "dummy", "disk"...); empty for a detached device.
    const std::string& DriverName() const { return m_driver; }

private:
    AudioDevice() = default;

    std::shared_ptr<AudioMixer> m_mixer;
    std::uint32_t m_device = 0;
    std::string m_driver;
};

} // namespace Nimbo::Platform
