#include "engine/audio/MusicInterface.h"

#include <algorithm>
#include <cmath>

namespace Nimbo {

MusicInterface::~MusicInterface()
{
    for (auto& entry : m_tracks)
        entry.second.source.reset();
    m_tracks.clear();
}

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

void MusicInterface::ApplyVolume(MusicTrack& track) const
{
    if (track.source)
        track.source->SetVolume(m_masterVolume * m_musicVolume * track.volume);
}

bool MusicInterface::LoadMusic(int, const std::string&)
{
    return false;
}

bool MusicInterface::LoadMusicResource(int, int)
{
    // The resource manager names no music files yet, so every music resource id is unknown.
    return false;
}

void MusicInterface::PlayMusic(int trackId, int startFrame, bool noLoop)
{
    MusicTrack* track = Find(trackId);
    if (!track)
        return;
    track->volume = track->fullVolume;
    track->fade = 0.0f;
    ApplyVolume(*track);
    track->source->SetRepeat(!noLoop);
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
    return static_cast<float>(track->source->GetLength()) / static_cast<float>(track->sampleRate);
}

void MusicInterface::UnloadMusic(int trackId)
{
    auto found = m_tracks.find(trackId);
    if (found == m_tracks.end())
        return;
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
    for (auto& entry : m_tracks)
        if (entry.second.pausedByPauseAll)
            ResumeMusic(entry.first);
}

void MusicInterface::ResumeAllMusicAfter(float seconds)
{
    m_resumeDelay = seconds;
}

void MusicInterface::StartFade(MusicTrack& track, float target, float duration)
{
    track.towardTarget = true;
    track.target = target;
    track.fadeSpan = target > 0.0f ? target : std::fabs(track.volume - target);
    track.fade = duration;
}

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
    if (MusicTrack* track = Find(trackId))
        StartFade(*track, target, target < track->volume ? -duration : duration);
}

void MusicInterface::FadeAllTo(float target, float duration)
{
    for (auto& entry : m_tracks) {
        MusicTrack& track = entry.second;
        if (track.fade == 0.0f && track.source->IsPlaying())
            FadeTo(entry.first, target, duration);
    }
}

bool MusicInterface::IsMusicPlaying(int trackId)
{
    MusicTrack* track = Find(trackId);
    return track && track->source->IsPlaying();
}

void MusicInterface::SetMusicVolume(float volume)
{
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

void MusicInterface::Update(float seconds)
{
    for (auto& entry : m_tracks) {
        MusicTrack& track = entry.second;
        if (!track.source->IsPlaying() || track.fade == 0.0f)
            continue;
        if (track.towardTarget) {
            track.volume += seconds * track.fadeSpan / track.fade;
            if ((track.fade > 0.0f && track.volume >= track.target) ||
                (track.fade < 0.0f && track.volume <= track.target)) {
                track.volume = track.target;
                track.fade = 0.0f;
                track.towardTarget = false;
            }
        } else {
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
                }
            }
        }
        ApplyVolume(track);
    }
    if (m_resumeDelay > 0.0f) {
        m_resumeDelay -= seconds;
        if (m_resumeDelay <= 0.0f) {
            ResumeAllMusic();
            m_resumeDelay = 0.0f;
        }
    }
}

} // namespace Nimbo
