#pragma once
// A sound effect carried by a hidden clip: one instance of the sound manager that key-frame animations and code
// start, stop, re-target and fade. Copies share the instance, so the sound is released with the first of them.

#include "engine/content/ClipContent.h"

#include <memory>
#include <string>

namespace Nimbo {

class SoundInstance;

class TSoundXAudio : public TUpdatable
{
public:
    // Obtains an instance for the path (a sound resource id, else a sound file); without one the path stays empty.
    explicit TSoundXAudio(const std::string& path);
    ~TSoundXAudio() override;
    TSoundXAudio(const TSoundXAudio&) = default;
    TSoundXAudio& operator=(const TSoundXAudio&) = delete;

    std::shared_ptr<TClipContent> Clone() const override;
    // Nothing of it changes over time: the update walk passes clips that hold only such contents by.
    void Update(float) final {}
    bool HasUpdateWork() const final { return false; }

    // Once, without looping, released by the sound manager when it has finished.
    void Play();
    void Stop();
    void SetVolume(float volume);
    // A different path releases the current instance and obtains one for the new path; the new path is kept only
    // when that worked.
    void SetPath(const std::string& path);
    std::string GetPath() const { return m_path; }
    bool IsPlaying() const { return m_playing; }
    const std::shared_ptr<SoundInstance>& GetInstance() const { return m_instance; }

private:
    static std::shared_ptr<SoundInstance> ObtainInstance(const std::string& path);

    std::shared_ptr<SoundInstance> m_instance;
    std::string m_path;
    bool m_playing = false;
};

} // namespace Nimbo
