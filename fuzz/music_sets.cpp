// A music set list and a resource manifest naming its music, two parts split at the file marker: the sets are
// read over streams that only count, then each set is selected and played through a minute of updates.
#include "FuzzSupport.h"

#include "engine/audio/MusicInterface.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/System.h"

namespace {

// A stream whose length comes from its file name, so different names give different track times.
class CountingSource : public Nimbo::MusicSource
{
public:
    explicit CountingSource(int length) : m_length(length) {}
    bool Play() override { return m_playing = true; }
    bool Stop() override { return !(m_playing = false); }
    bool Pause() override { return Stop(); }
    bool Reset() override { return true; }
    bool IsPlaying() override { return m_playing; }
    bool SetVolume(float) override { return true; }
    bool SetRepeat(bool) override { return true; }
    bool SetPosition(int) override { return true; }
    int GetLength() override { return m_length; }

private:
    int m_length;
    bool m_playing = false;
};

class FuzzMusic : public Nimbo::MusicInterface
{
public:
    bool LoadMusic(int trackId, const std::string& fileName) override
    {
        if (fileName.empty())
            return false;
        return AddTrack(trackId, std::make_shared<CountingSource>(int(fileName.size()) * 11025), 22050);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::ScratchFolder();
    const auto parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 2);
    NimboFuzz::PutFile("sets.xml", parts.empty() ? std::string() : parts[0]);
    NimboFuzz::DecodingSystem system;
    if (parts.size() > 1) {
        NimboFuzz::PutFile("manifest.xml", parts[1]);
        Nimbo::System::GetResourceManager()->LoadManifest("manifest.xml");
    }
    FuzzMusic music;
    music.LoadMusicSets("sets.xml");
    const float steps[] = {0.016f, 0.1f, 0.5f, 3.0f};
    int round = 0;
    for (const auto& set : music.GetMusicSets()) {
        music.SelectMusicSet(set.first);
        for (int i = 0; i < 240; ++i)
            music.Update(steps[(i + round) % 4]);
        music.FadeAllTo(0.5f, 1.0f);
        music.StopSet(round % 2 == 0);
        music.StartSet(-1);
        music.Update(0.1f);
        ++round;
    }
    return 0;
}
