/*
 * Ties a sound clip's content to an instance from the sound manager. The path is looked up as a
 * resource id, and the id gives the instance that playback, stopping and volume calls go to.
 * Without an instance those calls reach no sound.
 */
#include "engine/content/SoundXAudio.h"

#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/System.h"

namespace Nimbo {

// Gives null when either manager is absent or the id is negative.
std::shared_ptr<SoundInstance> TSoundXAudio::ObtainInstance(const std::string& path)
{
    auto resources = System::GetResourceManager();
    auto sounds = System::GetSoundManager();
    if (!resources || !sounds)
        return nullptr;
    const int id = resources->GetSoundId(path);
    return id < 0 ? nullptr : sounds->GetSoundInstance(id);
}

TSoundXAudio::TSoundXAudio(const std::string& path) : m_instance(ObtainInstance(path))
{
    if (m_instance)
        m_path = path;
}

TSoundXAudio::~TSoundXAudio()
{
    if (m_instance)
        m_instance->Release();
}

std::shared_ptr<TClipContent> TSoundXAudio::Clone() const
{
    return std::make_shared<TSoundXAudio>(*this);
}

void TSoundXAudio::Play()
{
    if (!m_instance)
        return;
    m_instance->Play(false, true);
    // The flag records the last request: within this class only Stop and SetPath clear it, not the
    // sound reaching its end.
    m_playing = true;
}

void TSoundXAudio::Stop()
{
    if (m_instance)
        m_instance->Stop();
    m_playing = false;
}

void TSoundXAudio::SetVolume(float volume)
{
    if (m_instance)
        m_instance->SetVolume(volume);
}

void TSoundXAudio::SetPath(const std::string& path)
{
    // Setting the current path again leaves the instance and its playback untouched.
    if (path == m_path)
        return;
    if (m_instance) {
        m_instance->Release();
        m_instance.reset();
    }
    m_playing = false;
    m_instance = ObtainInstance(path);
    if (m_instance)
        m_path = path;
}

} // namespace Nimbo
