#pragma once
// Streamed music tracks under integer ids, each with its own volume and fade; the heard volume of a track is
// master volume x music volume x track volume. Only the main thread uses it; the streams play on their own.

#include <map>
#include <memory>
#include <string>

namespace Nimbo {

// An open music stream.
class MusicSource
{
public:
    virtual ~MusicSource() = default;
    virtual bool Play() = 0;
    // Stops and keeps the position.
    virtual bool Stop() = 0;
    virtual bool Pause() = 0;
    // Back to the start.
    virtual bool Reset() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool SetVolume(float volume) = 0;
    virtual bool SetRepeat(bool repeat) = 0;
    // A frame index; 0 rewinds.
    virtual bool SetPosition(int frame) = 0;
    // Frames.
    virtual int GetLength() = 0;
};

struct MusicTrack
{
    std::shared_ptr<MusicSource> source;
    float volume = 0.0f;
    // 0: no fade; otherwise the seconds that drive it, its sign the direction of a plain fade.
    float fade = 0.0f;
    float fullVolume = 1.0f;
    float target = 1.0f;
    // What a fade toward the target moves per duration: the target, or the starting volume when the target is 0
    // (a fade toward 0 at target/duration would never move).
    float fadeSpan = 1.0f;
    bool towardTarget = false;
    bool stopWhenFaded = false;
    int sampleRate = 0;
    bool pausedByPauseAll = false;
};

class MusicInterface
{
public:
    virtual ~MusicInterface();

    virtual bool LoadMusic(int trackId, const std::string& fileName);
    virtual bool LoadMusicResource(int trackId, int resourceId);
    virtual void PlayMusic(int trackId, int startFrame = 0, bool noLoop = false);
    virtual void StopMusic(int trackId);
    virtual void PauseMusic(int trackId);
    virtual void ResumeMusic(int trackId);
    virtual void StopAllMusic();
    virtual float GetMusicLength(int trackId);
    virtual void UnloadMusic(int trackId);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual void ResumeAllMusicAfter(float seconds);
    virtual void FadeIn(int trackId, int startFrame = -1, double duration = 0.5, bool noLoop = false,
                        float target = 1.0f);
    virtual void FadeOut(int trackId, bool stopWhenFaded = true, double duration = 0.5);
    virtual void FadeOutAll(bool stopWhenFaded = true, double duration = 0.5);
    virtual void SetTrackVolume(int trackId, float volume);
    virtual void FadeTo(int trackId, float target, float duration);
    virtual void FadeAllTo(float target, float duration);
    virtual bool IsMusicPlaying(int trackId);
    virtual void SetMusicVolume(float volume);
    virtual void Update(float seconds);
    virtual void SetMasterVolume(float volume);

    float GetMusicVolume() const { return m_musicVolume; }
    float GetMasterVolume() const { return m_masterVolume; }
    // The track under the id, or null (for tests and the music sets).
    const MusicTrack* FindTrack(int trackId) const;

protected:
    // Inserts a track over an open source; an id that already holds a track keeps it (true either way).
    bool AddTrack(int trackId, std::shared_ptr<MusicSource> source, int sampleRate);

private:
    MusicTrack* Find(int trackId);
    void ApplyVolume(MusicTrack& track) const;
    void StartFade(MusicTrack& track, float target, float duration);

    std::map<int, MusicTrack> m_tracks;
    float m_musicVolume = 1.0f;
    float m_masterVolume = 1.0f;
    float m_resumeDelay = 0.0f;
};

} // namespace Nimbo
