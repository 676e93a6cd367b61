#pragma once
// A music stream that only records what it was told, for tests that drive the music interface with their own
// time steps.

#include "engine/audio/MusicInterface.h"

namespace NimboTest {

class FakeMusicSource : public Nimbo::MusicSource
{
public:
    bool Play() override { return playing = true; }
    bool Stop() override
    {
        playing = false;
        return true;
    }
    bool Pause() override { return Stop(); }
    bool Reset() override
    {
        position = 0;
        ++resets;
        return true;
    }
    bool IsPlaying() override { return playing; }
    bool SetVolume(float v) override
    {
        volume = v;
        return true;
    }
    bool SetRepeat(bool r) override { return repeat = r, true; }
    bool SetPosition(int frame) override { return position = frame, true; }
    int GetLength() override { return length; }

    bool playing = false, repeat = false;
    float volume = -1.0f;
    int position = 7, resets = 0, length = 44100 * 3;
};

} // namespace NimboTest
