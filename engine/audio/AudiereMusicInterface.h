#pragma once
// The music interface over our mixer: every track is a stream decoded on its own thread and mixed with the sound
// effects. Silent (nothing loads) while no output device is open.

#include "engine/audio/MusicInterface.h"

#include <functional>
#include <memory>

namespace Nimbo {

namespace Platform {
class AudioMixer;
class MusicStream;
} // namespace Platform

// A track's stream as the music interface drives it; registered with the mixer while it lives.
class AudiereMusicSource : public MusicSource
{
public:
    AudiereMusicSource(std::shared_ptr<Platform::AudioMixer> mixer, std::shared_ptr<Platform::MusicStream> stream);
    ~AudiereMusicSource() override;

    bool Play() override;
    bool Stop() override;
    bool Pause() override;
    bool Reset() override;
    bool IsPlaying() override;
    bool SetVolume(float volume) override;
    bool SetRepeat(bool repeat) override;
    bool SetPosition(int frame) override;
    int GetLength() override;

    const std::shared_ptr<Platform::MusicStream>& Stream() const { return m_stream; }

private:
    std::shared_ptr<Platform::AudioMixer> m_mixer;
    std::shared_ptr<Platform::MusicStream> m_stream;
};

class AudiereMusicInterface : public MusicInterface
{
public:
    // Gives the mixer of the open output device, or null while there is none (the sound manager opens it).
    using MixerGetter = std::function<std::shared_ptr<Platform::AudioMixer>()>;
    explicit AudiereMusicInterface(MixerGetter mixer = {});
    ~AudiereMusicInterface() override;

    bool LoadMusic(int trackId, const std::string& fileName) override;
    bool LoadMusicResource(int trackId, const std::string& resourceId) override;
    void Update(float seconds) override;

private:
    std::shared_ptr<Platform::AudioMixer> Mixer() const;

    MixerGetter m_mixer;
};

} // namespace Nimbo
