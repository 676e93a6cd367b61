/*
 * Plays music tracks held by id, with volumes, fades and pauses, and on top of them music sets,
 * which play a list of tracks one after another. Calls such as FadeIn, FadeOut and StopSet mostly
 * record what is wanted, and Update, called with the elapsed seconds, moves the fades and counts
 * down the set track's time. A set track that fades out stays in m_currentTrack with m_setPlaying
 * off. When its fade ends, Update calls NextSetTrack, which either begins a silence or starts the
 * next track.
 */
#include "engine/audio/MusicInterface.h"

#include "engine/content/Clip.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/Random.h"
#include "engine/core/System.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace Nimbo {

namespace {

// Set track ids are drawn from the top of the id range, away from the ids code picks by hand.
constexpr int kFirstSetTrackId = 2147383647;
// The range spans 100000 above its first id. LoadIntoSet draws from it again while the drawn id is
// in use.
constexpr int kLastSetTrackId = INT_MAX;

// A play count from a clip coordinate: truncated, and only when above 0 (else the fallback). Counts beyond the
// int range are held at its top instead of overflowing.
int PlayCount(float coordinate, int fallback)
{
    // Written as a negation so that NaN, which fails every comparison, also takes the fallback.
    if (!(coordinate > 0.0f))
        return fallback;
    // Compared as doubles because a float cannot hold INT_MAX exactly.
    if (double(coordinate) >= double(INT_MAX))
        return INT_MAX;
    // 2.9 gives 2, and 0.5 gives 0, so a caller that needs at least one play must raise the result
    // itself.
    return static_cast<int>(coordinate);
}

// Just these three spellings count. ReadMusicSet takes a name that matches no option as the id of
// a music resource.
bool IsInOrderOption(const std::string& name)
{
    return name == "InOrder" || name == "inorder" || name == "Inorder";
}

bool IsNoFadeOption(const std::string& name)
{
    return name == "nofade" || name == "NoFade" || name == "Nofade";
}

// Unlike the other two options, this one is matched in upper and lower case alike.
bool IsPauseOption(const std::string& name)
{
    static const char kPause[] = "makepause";
    if (name.size() != sizeof(kPause) - 1)
        return false;
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kPause[i])
            return false;
    return true;
}

} // namespace

// The current set exists from the start, so AddSetMusic and AddSetTrack can fill it before a set
// is selected. It is not entered in m_sets under this name.
MusicInterface::MusicInterface()
{
    m_currentSet.name = "DEFAULT";
}

MusicInterface::~MusicInterface()
{
    for (auto& entry : m_tracks)
        entry.second.source.reset();
    m_tracks.clear();
}

// Null for an unknown id. The public methods then do nothing or return a neutral value, so callers
// may pass ids that were never loaded.
MusicTrack* MusicInterface::Find(int trackId)
{
    auto found = m_tracks.find(trackId);
    return found == m_tracks.end() ? nullptr : &found->second;
}

const MusicTrack* MusicInterface::FindTrack(int trackId) const
{
    auto found = m_tracks.find(trackId);
    return found == m_tracks.end() ? nullptr : &found->second;
}

// An id already present counts as success and keeps its old source; the new one is dropped.
// Refusing a null source here is what lets the other methods use a track's source without checking
// it.
bool MusicInterface::AddTrack(int trackId, std::shared_ptr<MusicSource> source, int sampleRate)
{
    if (!source)
        return false;
    if (m_tracks.count(trackId))
        return true;
    MusicTrack track;
    track.source = std::move(source);
    track.sampleRate = sampleRate;
    m_tracks.emplace(trackId, std::move(track));
    return true;
}

// The source gets the product of three levels: master 0.5, music 0.8 and track 0.5 give 0.2. Each
// level is stored by itself, so this must run after a change to one of them.
void MusicInterface::ApplyVolume(MusicTrack& track) const
{
    if (track.source)
        track.source->SetVolume(m_masterVolume * m_musicVolume * track.volume);
}

// Loads nothing and ignores its arguments. With this version LoadMusicResource returns false, and
// sets stay without the tracks they name.
bool MusicInterface::LoadMusic(int, const std::string&)
{
    return false;
}

bool MusicInterface::LoadMusicResource(int trackId, const std::string& resourceId)
{
    auto resources = System::GetResourceManager();
    if (!resources)
        return false;
    std::string path;
    // An unknown resource id arrives as an exception and is turned into a plain false.
    try {
        path = resources->GetMusic(resourceId);
    } catch (const ResourceManagerException&) {
        return false; // the resource manager has logged the unknown id
    }
    return LoadMusic(trackId, path);
}

void MusicInterface::PlayMusic(int trackId, int startFrame, bool noLoop)
{
    MusicTrack* track = Find(trackId);
    if (!track)
        return;
    // Ends a running fade and puts the track back to its full volume. A caller that wants another
    // level must set it after this call, as StartSetTrack does.
    track->volume = track->fullVolume;
    track->fade = 0.0f;
    ApplyVolume(*track);
    track->source->SetRepeat(!noLoop);
    // A start frame of -1 means playing on from the present position.
    if (startFrame != -1)
        track->source->SetPosition(startFrame);
    track->source->Play();
}

void MusicInterface::StopMusic(int trackId)
{
    if (MusicTrack* track = Find(trackId)) {
        track->source->Stop();
        track->source->Reset();
    }
}

void MusicInterface::PauseMusic(int trackId)
{
    MusicTrack* track = Find(trackId);
    // Only a playing track is marked, so ResumeAllMusic does not start tracks that were already
    // stopped. The mark is set for a single pause too, so resuming everything also wakes a track
    // paused by itself.
    if (track && track->source->IsPlaying()) {
        track->source->Pause();
        track->pausedByPauseAll = true;
    }
}

void MusicInterface::ResumeMusic(int trackId)
{
    if (MusicTrack* track = Find(trackId)) {
        track->source->Play();
        track->pausedByPauseAll = false;
    }
}

void MusicInterface::StopAllMusic()
{
    for (auto& entry : m_tracks) {
        MusicTrack& track = entry.second;
        // Left at 0, so a later FadeIn rises from silence, while PlayMusic restores the full
        // volume.
        track.volume = 0.0f;
        track.towardTarget = false;
        track.source->Stop();
        track.source->Reset();
    }
}

float MusicInterface::GetMusicLength(int trackId)
{
    MusicTrack* track = Find(trackId);
    // A stream that reports no rate has no length in seconds (rather than a division by zero).
    if (!track || track->sampleRate <= 0)
        return 0.0f;
    // 441000 frames at a rate of 44100 are 10 seconds.
    return static_cast<float>(track->source->GetLength()) / static_cast<float>(track->sampleRate);
}

void MusicInterface::UnloadMusic(int trackId)
{
    auto found = m_tracks.find(trackId);
    if (found == m_tracks.end())
        return;
    // Stopped before it is erased, because the source is shared and erasing the track does not by
    // itself end playback.
    found->second.source->Stop();
    found->second.source->Reset();
    m_tracks.erase(found);
}

void MusicInterface::UnloadAllMusic()
{
    for (auto& entry : m_tracks) {
        entry.second.source->Stop();
        entry.second.source->Reset();
    }
    m_tracks.clear();
}

void MusicInterface::PauseAllMusic()
{
    for (auto& entry : m_tracks)
        PauseMusic(entry.first);
}

void MusicInterface::ResumeAllMusic()
{
    for (auto& entry : m_tracks) {
        if (entry.second.pausedByPauseAll) {
            // Tells the next Update to count its own step for the set track instead of the
            // application's frame time.
            if (entry.first == m_currentTrack)
                m_resumedBeforeUpdate = true;
            ResumeMusic(entry.first);
        }
    }
}

void MusicInterface::ResumeAllMusicAfter(float seconds)
{
    // Only stored here; Update counts it down and then resumes. A new call replaces a delay that
    // is still running.
    m_resumeDelay = seconds;
}

// Sets up a fade toward a target, which Update moves by fadeSpan / fade each second. The sign of
// the duration is the direction. From 0 to 0.5 over 2 seconds the span is 0.5 and the step 0.25 a
// second. Toward 0 the span is the present volume, so 0.8 over -2 seconds falls by 0.4 a second.
void MusicInterface::StartFade(MusicTrack& track, float target, float duration)
{
    track.towardTarget = true;
    track.target = target;
    track.fadeSpan = target > 0.0f ? target : std::fabs(track.volume - target);
    track.fade = duration;
}

// The fade rises from whatever volume the track has now, and that level is applied before playback
// starts. Update moves fades of playing tracks only, so the track has to be started here as well.
void MusicInterface::FadeIn(int trackId, int startFrame, double duration, bool noLoop, float target)
{
    MusicTrack* track = Find(trackId);
    if (!track)
        return;
    StartFade(*track, target, static_cast<float>(duration));
    ApplyVolume(*track);
    track->source->SetRepeat(!noLoop);
    if (startFrame != -1)
        track->source->SetPosition(startFrame);
    track->source->Play();
}

void MusicInterface::FadeOut(int trackId, bool stopWhenFaded, double duration)
{
    if (MusicTrack* track = Find(trackId)) {
        track->stopWhenFaded = stopWhenFaded;
        track->towardTarget = false;
        // A negative fade falls at a rate measured on the full scale from 1 to 0. With a duration
        // of 2 the volume loses 0.5 a second, so a track at 0.5 is silent after one second.
        track->fade = -static_cast<float>(duration);
    }
}

void MusicInterface::FadeOutAll(bool stopWhenFaded, double duration)
{
    for (auto& entry : m_tracks)
        FadeOut(entry.first, stopWhenFaded, duration);
}

void MusicInterface::SetTrackVolume(int trackId, float volume)
{
    if (MusicTrack* track = Find(trackId)) {
        track->volume = volume;
        ApplyVolume(*track);
        track->towardTarget = false;
    }
}

void MusicInterface::FadeTo(int trackId, float target, float duration)
{
    // A lower target needs a negative duration, because Update takes both direction and end test
    // from its sign.
    if (MusicTrack* track = Find(trackId))
        StartFade(*track, target, target < track->volume ? -duration : duration);
}

void MusicInterface::FadeAllTo(float target, float duration)
{
    for (auto& entry : m_tracks) {
        MusicTrack& track = entry.second;
        // Tracks in the middle of a fade keep it, and tracks that are not playing are left alone.
        if (track.fade == 0.0f && track.source->IsPlaying())
            FadeTo(entry.first, target, duration);
    }
    // A set track that is fading out hands the volume on to the next one.
    if (!m_setPlaying && m_currentTrack != -1)
        m_nextVolume = target;
}

bool MusicInterface::IsMusicPlaying(int trackId)
{
    MusicTrack* track = Find(trackId);
    return track && track->source->IsPlaying();
}

void MusicInterface::SetMusicVolume(float volume)
{
    // Held between 0 and 1, so 1.5 counts as 1.
    m_musicVolume = std::clamp(volume, 0.0f, 1.0f);
    for (auto& entry : m_tracks) {
        ApplyVolume(entry.second);
        entry.second.towardTarget = false;
    }
}

void MusicInterface::SetMasterVolume(float volume)
{
    m_masterVolume = volume;
    for (auto& entry : m_tracks)
        ApplyVolume(entry.second);
}

// The set's countdown follows the application's last frame time when there is an application, and
// otherwise the step Update was given.
float MusicInterface::SetClockStep(float updateStep) const
{
    if (auto application = System::GetApplication())
        return application->GetLastFrameTime();
    return updateStep;
}

// Advances everything by one step: first a silence between set tracks, which excludes the rest,
// then the fades, then the set's countdown, then a delayed resume. Time passes for fades and for
// the set track only while the track is playing, so a paused track keeps its place in both.
void MusicInterface::Update(float seconds)
{
    // The frame after a resume of everything (the window back in front, the game unmuted) may hold the whole time
    // away: the set track plays on from where it stood, so only this update's own step counts for it.
    const bool resumed = m_resumedBeforeUpdate;
    // Cleared at once, so the special step applies to a single update.
    m_resumedBeforeUpdate = false;
    if (m_pausing) {
        // Only the silence between two set tracks is counted while it runs.
        m_pauseTime -= seconds;
        if (m_pauseTime <= 0.0f) {
            m_pauseTime = 0.0f;
            // m_pausing is still true here, which is how NextSetTrack knows that the silence is
            // over and must not begin another.
            NextSetTrack();
        }
        return;
    }
    for (auto& entry : m_tracks) {
        MusicTrack& track = entry.second;
        if (!track.source->IsPlaying())
            continue;
        if (track.fade != 0.0f) {
            if (track.towardTarget) {
                track.volume += seconds * track.fadeSpan / track.fade;
                // Steps seldom land exactly on the target, so passing it ends the fade and the
                // volume is set to the target itself.
                if ((track.fade > 0.0f && track.volume >= track.target) ||
                    (track.fade < 0.0f && track.volume <= track.target)) {
                    track.volume = track.target;
                    track.fade = 0.0f;
                    track.towardTarget = false;
                }
            } else {
                // Full-scale fade: a fade of -4 and a step of 0.5 seconds take 0.125 off the
                // volume.
                track.volume += seconds / track.fade;
                if (track.volume > track.fullVolume) {
                    track.volume = track.fullVolume;
                    track.fade = 0.0f;
                } else if (track.volume < 0.0f) {
                    track.volume = 0.0f;
                    track.fade = 0.0f;
                    if (track.stopWhenFaded && track.source->IsPlaying()) {
                        track.source->Stop();
                        track.source->Reset();
                        // This may start another track in the middle of the loop. That is fine for
                        // the iteration, since it adds and removes no entries of m_tracks.
                        if (entry.first == m_currentTrack)
                            NextSetTrack();
                    }
                }
            }
            ApplyVolume(track);
        }
        if (entry.first == m_currentTrack && m_setPlaying && !track.pausedByPauseAll && track.source->IsPlaying())
            m_remaining -= resumed ? seconds : SetClockStep(seconds);
    }
    if (m_setPlaying) {
        if (m_currentSet.fade) {
            // The fade begins early enough to end along with the counted plays. The value -1 marks
            // a countdown that FadeOutSetTrack has switched off, so it must not trigger a second
            // fade.
            if (m_remaining <= kSetFadeSeconds && m_remaining != -1.0f)
                FadeOutSetTrack();
        } else if (m_remaining <= 0.0f) {
            // A lone track without a pause is not stopped, as NextSetTrack starts the same track
            // again from frame 0.
            if (m_currentSet.pause || m_currentSet.entries.size() > 1)
                StopMusic(m_currentTrack);
            NextSetTrack();
        }
    }
    if (m_resumeDelay > 0.0f) {
        m_resumeDelay -= seconds;
        if (m_resumeDelay <= 0.0f) {
            ResumeAllMusic();
            m_resumeDelay = 0.0f;
        }
    }
}

// Music sets.

bool MusicInterface::SetHoldsTrack(int trackId) const
{
    for (const MusicSetEntry& entry : m_currentSet.entries)
        if (entry.trackId == trackId)
            return true;
    return false;
}

// Loads a resource under a fresh random id and appends it to the set, to be played once. On
// failure the set is unchanged and the result null. The pointer returned goes into the set's
// vector, so it holds only until the next entry is added.
MusicSetEntry* MusicInterface::LoadIntoSet(MusicSet& set, const std::string& resourceId)
{
    int trackId = 0;
    do
        trackId = RandomIntRange(kFirstSetTrackId, kLastSetTrackId);
    while (m_tracks.count(trackId));
    if (!LoadMusicResource(trackId, resourceId)) {
        NIMBO_LOG(LogWarning, "music set %s: music %s left out, it cannot be loaded", set.name.c_str(),
                  resourceId.c_str());
        return nullptr;
    }
    set.entries.push_back(MusicSetEntry{trackId, 1, 1});
    return &set.entries.back();
}

int MusicInterface::AddSetMusic(const std::string& resourceId)
{
    const MusicSetEntry* entry = LoadIntoSet(m_currentSet, resourceId);
    return entry ? entry->trackId : -1;
}

void MusicInterface::AddSetTrack(int trackId)
{
    // Takes only tracks that are already loaded; other ids are ignored.
    if (m_tracks.count(trackId))
        m_currentSet.entries.push_back(MusicSetEntry{trackId, 1, 1});
}

// Builds a set from a clip: each child is either an option, known by its name, or a music
// resource. The resources are loaded right here, not when the set is selected.
MusicSet MusicInterface::ReadMusicSet(const Clip& setClip)
{
    MusicSet set;
    set.name = setClip.GetName();
    for (const auto& child : setClip.GetChildren()) {
        const std::string& name = child->GetName();
        if (IsInOrderOption(name)) {
            set.shuffle = false;
        } else if (IsNoFadeOption(name)) {
            set.fade = false;
        } else if (IsPauseOption(name)) {
            set.pause = true;
        } else if (MusicSetEntry* entry = LoadIntoSet(set, name)) {
            // The clip's position holds the play counts: x the minimum, y the maximum.
            const NimboVector2 position = child->GetPosition();
            // Both counts end up at least 1 and the maximum never lies below the minimum: x 0 and
            // y 0 give 1 and 1, x 3 and y 2 give 3 and 3.
            entry->minPlays = std::max(PlayCount(position.x, 1), 1);
            entry->maxPlays = std::max(PlayCount(position.y, 1), entry->minPlays);
        }
    }
    return set;
}

void MusicInterface::LoadMusicSets(const std::string& fileName)
{
    auto scene = Scene::Create();
    std::shared_ptr<Clip> root = scene->Load(fileName) ? scene->GetRoot() : nullptr;
    if (!root) {
        NIMBO_LOG(LogWarning, "music sets: %s cannot be loaded, no sets added", fileName.c_str());
        return;
    }
    for (const auto& setClip : root->GetChildren()) {
        MusicSet set = ReadMusicSet(*setClip);
        // The name is still intact as the key, because std::move only casts and the contents move
        // in the assignment itself. A set of the same name is replaced.
        m_sets[set.name] = std::move(set);
    }
}

void MusicInterface::StartSetTrack(std::size_t index)
{
    if (index >= m_currentSet.entries.size())
        return;
    const MusicSetEntry entry = m_currentSet.entries[index];
    m_setPlaying = true;
    m_currentTrack = entry.trackId;
    // Time left over from a track that was cut off, as after StopSet without a fade, also makes
    // the next one fade in. FadeOutSetTrack leaves -1, so a set without fades then starts at once.
    if (m_currentSet.fade || m_remaining > 0.0f) {
        FadeIn(entry.trackId, 0, kSetFadeSeconds, false, m_nextVolume);
    } else {
        // The order matters: PlayMusic resets the track to full volume, so the wanted volume has
        // to follow it.
        PlayMusic(entry.trackId, 0, false);
        SetTrackVolume(entry.trackId, m_nextVolume);
    }
    // A volume handed on by FadeAllTo serves one track; the one after it starts toward full volume
    // again.
    m_nextVolume = 1.0f;
    int plays = entry.minPlays;
    if (entry.maxPlays > entry.minPlays)
        plays += RandomIntRange(0, entry.maxPlays - entry.minPlays - 1);
    // The source repeats by itself and this countdown ends it: 3 plays of a 60 second track give
    // 180 seconds.
    m_remaining = GetMusicLength(entry.trackId) * static_cast<float>(plays);
}

void MusicInterface::PickShuffled()
{
    const auto& entries = m_currentSet.entries;
    if (entries.empty())
        return;
    // An entry holding the current track is drawn again, as long as some entry holds another one (each draw
    // then ends the loop with a fair chance); when every entry holds the current track, the first draw stands.
    const bool another = std::any_of(entries.begin(), entries.end(),
                                     [this](const MusicSetEntry& entry) { return entry.trackId != m_currentTrack; });
    std::size_t pick = RandomNext() % entries.size();
    while (another && entries[pick].trackId == m_currentTrack)
        pick = RandomNext() % entries.size();
    StartSetTrack(pick);
}

void MusicInterface::PickInOrder()
{
    const auto& entries = m_currentSet.entries;
    if (entries.empty())
        return;
    // Stays 0 when the current track is not in the set, as after a change of set, so the new set
    // begins with its first entry.
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].trackId == m_currentTrack) {
            next = i + 1;
            break;
        }
    }
    // After the last of three entries next is 3, which is out of range, and the set starts over at
    // 0.
    StartSetTrack(next < entries.size() ? next : 0);
}

void MusicInterface::PickNext()
{
    if (m_currentSet.entries.empty()) {
        // A set whose tracks all failed to load plays nothing. Its stopped predecessor must not stay current: a
        // later selection would wait forever for that track's fade, which never runs on a stopped track.
        m_currentTrack = -1;
        return;
    }
    if (m_currentSet.shuffle)
        PickShuffled();
    else
        PickInOrder();
}

// Runs up to twice between two tracks. In a set with pauses the first call only starts the
// silence, and the second, made by Update when it ends, picks the track. A current track from
// outside the set, left over from the previous one, gets no silence, so a newly selected set
// starts directly.
void MusicInterface::NextSetTrack()
{
    m_setPlaying = false;
    if (!m_pausing && m_currentSet.pause && SetHoldsTrack(m_currentTrack)) {
        m_pausing = true;
        m_pauseTime = kSetPauseSeconds;
        return;
    }
    m_pausing = false;
    PickNext();
}

// Hands the change of track over to the fade: the countdown is switched off, and since the track
// stays current, Update goes on to the next one when the fade reaches silence.
void MusicInterface::FadeOutSetTrack()
{
    m_setPlaying = false;
    FadeOut(m_currentTrack, true, kSetFadeSeconds);
    m_remaining = -1.0f;
}

// Does nothing while a set track is playing. A preferred id that is not in the set falls back to a
// random entry, so the caller need not check it first.
void MusicInterface::StartSet(int preferredTrackId)
{
    if (m_setPlaying || m_currentSet.entries.empty())
        return;
    const auto& entries = m_currentSet.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].trackId == preferredTrackId) {
            StartSetTrack(i);
            return;
        }
    }
    StartSetTrack(static_cast<std::size_t>(RandomIntRange(0, static_cast<int>(entries.size()) - 1)));
}

void MusicInterface::StopSet(bool fade)
{
    if (fade) {
        // The track stays current: when its fade ends the set goes on with its next track.
        FadeOutSetTrack();
        return;
    }
    // Harmless when there is no current track, since an id that is not found is ignored.
    StopMusic(m_currentTrack);
    m_currentTrack = -1;
    m_setPlaying = false;
    // Also in the silence between two tracks: the pause would otherwise start the set's next track when it ends.
    m_pausing = false;
    m_pauseTime = 0.0f;
}

void MusicInterface::SelectMusicSet(const std::string& name)
{
    auto found = m_sets.find(name);
    if (found == m_sets.end()) {
        NIMBO_LOG(LogWarning, "music set %s is unknown", name.c_str());
        return;
    }
    // Selecting the set that is already running must not interrupt its track.
    if (m_currentTrack != -1 && m_currentSet.name == name)
        return;
    // A copy, so tracks added to the current set later do not change the stored one. The old track
    // is still reached through m_currentTrack although its set is gone. Chosen during a silence,
    // the new set starts when that silence ends.
    m_currentSet = found->second;
    if (m_currentTrack != -1)
        FadeOutSetTrack(); // the new set starts when this fade ends
    else
        PickNext();
}

} // namespace Nimbo
