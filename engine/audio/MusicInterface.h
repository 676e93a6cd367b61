#pragma once
// Streamed music tracks under integer ids, each with its own volume and fade; the heard volume of a track is
// master volume x music volume x track volume. Only the main thread uses it; the streams play on their own.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class Clip;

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

// One track of a music set and how many times it plays in a row (a count from the minimum to one below the
// maximum, or the minimum when they are equal).
struct MusicSetEntry
{
    int trackId = -1;
    int minPlays = 1;
    int maxPlays = 1;
};

// A named list of tracks that the music interface plays by itself.
struct MusicSet
{
    std::string name;
    std::vector<MusicSetEntry> entries;
    bool shuffle = true;
    // Set tracks fade in and out over kSetFadeSeconds.
    bool fade = true;
    // kSetPauseSeconds of silence between two tracks.
    bool pause = false;
};

class MusicInterface
{
public:
    static constexpr float kSetFadeSeconds = 2.0f;
    static constexpr float kSetPauseSeconds = 4.0f;

    MusicInterface();
    virtual ~MusicInterface();

    // Music sets. AddSetMusic loads a music resource under a new track id into the current set (-1 when it
    // cannot be loaded); AddSetTrack appends a loaded track.
    virtual int AddSetMusic(const std::string& resourceId);
    virtual void AddSetTrack(int trackId);

    virtual bool LoadMusic(int trackId, const std::string& fileName);
    // The path comes from the resource manager's music records.
    virtual bool LoadMusicResource(int trackId, const std::string& resourceId);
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
    // Starts the current set at the entry of the preferred track (else a random one) unless it already plays.
    virtual void StartSet(int preferredTrackId);
    // With fade the current track fades out and the set goes on after it; without, the music stops at once.
    virtual void StopSet(bool fade);
    // Makes the named set current: the playing track fades out first, else the set starts at once.
    virtual void SelectMusicSet(const std::string& name);
    // Reads the sets of a scene file: each child of "_root" is a set, its children options and tracks.
    virtual void LoadMusicSets(const std::string& fileName);
    virtual void SetMasterVolume(float volume);

    float GetMusicVolume() const { return m_musicVolume; }
    float GetMasterVolume() const { return m_masterVolume; }
    // The track under the id, or null (for tests and the music sets).
    const MusicTrack* FindTrack(int trackId) const;

    // What the sets hold, for tests and logs.
    const std::map<std::string, MusicSet>& GetMusicSets() const { return m_sets; }
    const MusicSet& GetCurrentSet() const { return m_currentSet; }
    int GetCurrentSetTrack() const { return m_currentTrack; }
    bool IsSetPlaying() const { return m_setPlaying; }
    bool IsSetPausing() const { return m_pausing; }
    float GetSetRemaining() const { return m_remaining; }

protected:
    // The time that counts a set track down: the application's last frame time, unclamped and unscaled, or the
    // update's own step when no application runs.
    virtual float SetClockStep(float updateStep) const;

    // Inserts a track over an open source; an id that already holds a track keeps it (true either way).
    bool AddTrack(int trackId, std::shared_ptr<MusicSource> source, int sampleRate);

private:
    MusicTrack* Find(int trackId);
    void ApplyVolume(MusicTrack& track) const;
    void StartFade(MusicTrack& track, float target, float duration);

    // Music sets.
    MusicSet ReadMusicSet(const Clip& setClip);
    MusicSetEntry* LoadIntoSet(MusicSet& set, const std::string& resourceId);
    void StartSetTrack(std::size_t entry);
    void NextSetTrack();
    void PickShuffled();
    void PickInOrder();
    void PickNext();
    void FadeOutSetTrack();
    bool SetHoldsTrack(int trackId) const;

    std::map<int, MusicTrack> m_tracks;
    float m_musicVolume = 1.0f;
    float m_masterVolume = 1.0f;
    float m_resumeDelay = 0.0f;
    // Set when ResumeAllMusic resumed the current set track: the application's last frame then spans the time the
    // music stood paused, which the next update must not count as played.
    bool m_resumedBeforeUpdate = false;

    std::map<std::string, MusicSet> m_sets;
    MusicSet m_currentSet;
    bool m_setPlaying = false;
    bool m_pausing = false;
    float m_pauseTime = 0.0f;
    int m_currentTrack = -1;
    float m_nextVolume = 1.0f;
    // Play time left for the current set track; -1 while none runs.
    float m_remaining = 0.0f;
};

} // namespace Nimbo
