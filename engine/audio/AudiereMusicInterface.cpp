/*
 * Plays music tracks as decoded streams fed into the mixer of the sound output. LoadMusic opens a
 * decoder, wraps it in a stream and a source, and files the source under its track id with
 * AddTrack. A source registers its stream with the mixer when built and takes it out when
 * destroyed. The mixer is asked for anew on each load and update; without one, loading fails and
 * updates do nothing.
 */
#include "engine/audio/AudiereMusicInterface.h"

#include "engine/audio/MusicFiles.h"
#include "engine/core/Log.h"
#include "platform/MusicStream.h"

#include <climits>

namespace Nimbo {

AudiereMusicSource::AudiereMusicSource(std::shared_ptr<Platform::AudioMixer> mixer,
                                       std::shared_ptr<Platform::MusicStream> stream)
    : m_mixer(std::move(mixer)), m_stream(std::move(stream))
{
    if (m_mixer && m_stream)
        m_mixer->AddSource(m_stream);
}

// The source shares ownership of the mixer, so the mixer is still there to take the stream out.
AudiereMusicSource::~AudiereMusicSource()
{
    if (m_mixer && m_stream)
        m_mixer->RemoveSource(m_stream);
}

bool AudiereMusicSource::Play()
{
    if (!m_stream)
        return false;
    if (!m_stream->Play()) {
        NIMBO_LOG(LogError, "music: no thread could be started to decode the stream; it stays silent");
        return false;
    }
    return true;
}

bool AudiereMusicSource::Stop()
{
    if (!m_stream)
        return false;
    m_stream->Stop();
    return true;
}

// Pausing is the same as stopping; going back to the start is left to Reset.
bool AudiereMusicSource::Pause()
{
    return Stop();
}

bool AudiereMusicSource::Reset()
{
    if (!m_stream)
        return false;
    m_stream->SetPosition(0);
    return true;
}

bool AudiereMusicSource::IsPlaying()
{
    return m_stream && m_stream->IsPlaying();
}

bool AudiereMusicSource::SetVolume(float volume)
{
    if (!m_stream)
        return false;
    m_stream->SetVolume(volume);
    return true;
}

bool AudiereMusicSource::SetRepeat(bool repeat)
{
    if (!m_stream)
        return false;
    m_stream->SetRepeat(repeat);
    return true;
}

bool AudiereMusicSource::SetPosition(int frame)
{
    if (!m_stream)
        return false;
    // Negative frames count as 0; cast directly, -1 would become a huge unsigned position.
    m_stream->SetPosition(frame > 0 ? static_cast<std::uint64_t>(frame) : 0);
    return true;
}

int AudiereMusicSource::GetLength()
{
    if (!m_stream)
        return 0;
    // Limited before the narrowing, so a longer stream reports INT_MAX instead of a wrapped
    // number.
    return static_cast<int>(std::min<std::uint64_t>(m_stream->GetLength(), INT_MAX));
}

AudiereMusicInterface::AudiereMusicInterface(MixerGetter mixer) : m_mixer(std::move(mixer)) {}

AudiereMusicInterface::~AudiereMusicInterface()
{
    UnloadAllMusic();
}

std::shared_ptr<Platform::AudioMixer> AudiereMusicInterface::Mixer() const
{
    // Calling an empty std::function would throw, so a missing getter counts as no mixer.
    return m_mixer ? m_mixer() : nullptr;
}

bool AudiereMusicInterface::LoadMusic(int trackId, const std::string& fileName)
{
    auto mixer = Mixer();
    if (!mixer)
        return false;
    if (FindTrack(trackId))
        return true; // the id keeps its track; nothing new is opened
    auto decoder = OpenMusicDecoder(fileName);
    if (!decoder)
        return false;
    // The rate has to be read before the decoder is moved into the stream.
    const int rate = static_cast<int>(decoder->Rate());
    // The file name is captured by value, because the stream can ask for a fresh decoder long
    // after this call has returned.
    auto stream = std::make_shared<Platform::MusicStream>(std::move(decoder),
                                                          [fileName] { return OpenMusicDecoder(fileName); });
    return AddTrack(trackId, std::make_shared<AudiereMusicSource>(mixer, stream), rate);
}

bool AudiereMusicInterface::LoadMusicResource(int trackId, const std::string& resourceId)
{
    if (!Mixer())
        return false;
    return MusicInterface::LoadMusicResource(trackId, resourceId);
}

void AudiereMusicInterface::Update(float seconds)
{
    if (Mixer())
        MusicInterface::Update(seconds);
}

} // namespace Nimbo
