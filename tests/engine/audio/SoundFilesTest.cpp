#include "engine/audio/SoundFiles.h"

#include "engine/audio/DSoundManager.h"
#include "engine/audio/MusicFiles.h"
#include "platform/AudioMixer.h"
#include "platform/Files.h"
#include "platform/MusicStream.h"
#include "tests/engine/audio/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace Nimbo;
using namespace NimboTest;

namespace {

std::string U16(unsigned v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string U32(std::uint32_t v)
{
    return U16(v & 0xFFFF) + U16(v >> 16);
}

std::string Chunk(const std::string& id, const std::string& body)
{
    return id + U32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string Riff(const std::string& chunks)
{
    return "RIFF" + U32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// The chunks of a WAVE file that sox wrote, by identifier.
std::map<std::string, std::string> ChunksOf(const std::string& wav)
{
    std::map<std::string, std::string> chunks;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        chunks[wav.substr(at, 4)] = wav.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return chunks;
}

std::string BufferBytes(const std::shared_ptr<const Platform::PcmBuffer>& buffer)
{
    return buffer ? std::string(buffer->Bytes().begin(), buffer->Bytes().end()) : std::string("<none>");
}

class SoundFilesTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        if (IsSkipped())
            return;
        m_manager = MakeDetachedSoundManager();
        // 16-bit mono at 8000 Hz, 0.05 s: the raw samples are what every WAVE variant below must deliver.
        ASSERT_TRUE(Sox({"-n", "-r", "8000", "-b", "16", "-c", "1", "base.wav", "synth", "0.05", "sine", "300"}));
        m_sox = ChunksOf(Bytes("base.wav"));
        ASSERT_EQ(m_sox["fmt "].size(), 16u);
        ASSERT_EQ(m_sox["data"].size(), 800u);
    }

    // Loads a name into id 1 and returns its buffer (empty when the load failed).
    std::shared_ptr<const Platform::PcmBuffer> Load(const std::string& name)
    {
        if (!m_manager->LoadSound(1, name))
            return {};
        return m_manager->GetSoundBuffer(1);
    }

    std::shared_ptr<DSoundManager> m_manager;
    std::map<std::string, std::string> m_sox;
};

TEST_F(SoundFilesTest, FormsAreTriedOggThenWavThenAu)
{
    ASSERT_TRUE(Sox({"base.wav", "-r", "11025", "-e", "mu-law", "only.au"}));
    ASSERT_TRUE(Sox({"base.wav", "-e", "floating-point", "-b", "32", "float.wav"}));
    ASSERT_TRUE(Sox({"base.wav", "-r", "11025", "-e", "mu-law", "float.au"}));
    ASSERT_TRUE(Sox({"base.wav", "-r", "16000", "both.wav"}));
    ASSERT_TRUE(Tool({"oggenc", "-Q", "-o", "both.ogg", "base.wav"}));
    Put("junk.ogg", "OggS but not really a stream");
    ASSERT_TRUE(Sox({"base.wav", "-r", "16000", "junk.wav"}));
    struct Case
    {
        const char* name;
        std::uint32_t rate; // tells which file was read; 0 when none could be
    };
    const Case cases[] = {
        {"only", 11025},  // after ".ogg" and ".wav" are missing
        {"float", 11025}, // a WAVE file of floats is refused and ".au" is tried
        {"both", 8000},   // ".ogg" first
        {"junk", 16000},  // a broken ".ogg" gives way to ".wav"
        {"none", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = Load(c.name);
        if (c.rate == 0) {
            EXPECT_FALSE(buffer);
            continue;
        }
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->Format().samplesPerSecond, c.rate);
    }
    // A failed load keeps the name it tried.
    EXPECT_EQ(m_manager->GetSoundFileName(1), "none");
}

TEST_F(SoundFilesTest, WaveFilesFromSoxDeliverTheirSamples)
{
    struct Case
    {
        std::vector<std::string> args;
        Platform::PcmFormat format;
    };
    const std::vector<Case> cases = {
        {{"-r", "44100", "-b", "16", "-c", "2"}, {2, 44100, 16}},
        {{"-r", "11025", "-b", "8", "-c", "1"}, {1, 11025, 8}},
        {{"-r", "22050", "-b", "8", "-c", "2"}, {2, 22050, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " Hz, " + c.args[3] + " bits");
        std::vector<std::string> args{"base.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("made.wav");
        ASSERT_TRUE(Sox(args));
        // sox's own raw output of the same file is the reference.
        ASSERT_TRUE(Sox({"made.wav", "-t", "raw", "made.raw"}));
        auto buffer = Load("made");
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->Format().channels, c.format.channels);
        EXPECT_EQ(buffer->Format().samplesPerSecond, c.format.samplesPerSecond);
        EXPECT_EQ(buffer->Format().bitsPerSample, c.format.bitsPerSample);
        EXPECT_EQ(BufferBytes(buffer), Bytes("made.raw"));
    }
}

TEST_F(SoundFilesTest, WaveChunksOfOurOwn)
{
    const std::string fmt = Chunk("fmt ", m_sox["fmt "]);
    const std::string data = m_sox["data"];
    std::string scrambled = data;
    for (char& byte : scrambled)
        byte = static_cast<char>(byte ^ 0x5A);
    Put("dependency.txt", "source");
    std::uint64_t stamp = 0;
    ASSERT_TRUE(Platform::GetFileWriteTime(PathOf("dependency.txt").string(), stamp));
    const auto dep = [](const std::string& name, std::uint64_t time) {
        return Chunk("dep ", U16(static_cast<unsigned>(name.size())) + name + U32(std::uint32_t(time)) +
                                 U32(std::uint32_t(time >> 32)));
    };
    const std::string existing = PathOf("dependency.txt").string();
    // A name of 300 bytes: the first 255 are read as the name and the next 8 as the time (zero here).
    const std::string longName = std::string(255, 'n') + std::string(45, '\0');
    const std::string longDep = Chunk("dep ", U16(300) + longName + U32(0) + U32(0));
    struct Case
    {
        const char* label;
        std::string file;
        std::string samples; // "<none>" when the load fails
        Platform::PcmFormat format;
    };
    const std::vector<Case> cases = {
        {"sox's own", Riff(fmt + Chunk("data", data)), data, {1, 8000, 16}},
        {"no format chunk", Riff(Chunk("data", data)), data, {1, 22050, 16}},
        {"scrambled", Riff(fmt + Chunk("xor ", "\x5A") + Chunk("data", scrambled)), data, {1, 8000, 16}},
        {"chunks after data unread",
         Riff(fmt + Chunk("data", data) + Chunk("xor ", "\x11") + "garbage"),
         data,
         {1, 8000, 16}},
        {"odd chunk, no padding", Riff(Chunk("abc ", "xyz") + fmt + Chunk("data", data)), data, {1, 8000, 16}},
        {"dependency up to date", Riff(dep(existing, stamp) + fmt + Chunk("data", data)), data, {1, 8000, 16}},
        {"dependency changed", Riff(dep(existing, stamp + 1) + fmt + Chunk("data", data)), "<none>", {}},
        {"dependency missing, time 0", Riff(dep("no/such/file", 0) + fmt + Chunk("data", data)), data, {1, 8000, 16}},
        {"dependency missing, a time", Riff(dep("no/such/file", 1234) + fmt + Chunk("data", data)), "<none>", {}},
        {"dependency name of 300", Riff(longDep + fmt + Chunk("data", data)), data, {1, 8000, 16}},
        {"no data chunk", Riff(fmt), "<none>", {}},
        {"not PCM", Riff(Chunk("fmt ", U16(3) + m_sox["fmt "].substr(2)) + Chunk("data", data)), "<none>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Put("chunks.wav", c.file);
        auto buffer = Load("chunks");
        EXPECT_EQ(BufferBytes(buffer), c.samples);
        if (buffer) {
            EXPECT_EQ(buffer->Format().channels, c.format.channels);
            EXPECT_EQ(buffer->Format().samplesPerSecond, c.format.samplesPerSecond);
            EXPECT_EQ(buffer->Format().bitsPerSample, c.format.bitsPerSample);
        }
    }
}

TEST_F(SoundFilesTest, DamagedFilesAreRefused)
{
    const std::string fmt = m_sox["fmt "];
    const std::string data = m_sox["data"];
    const auto withFmt = [&](std::size_t at, const std::string& bytes) {
        std::string body = fmt;
        body.replace(at, bytes.size(), bytes);
        return Riff(Chunk("fmt ", body) + Chunk("data", data));
    };
    ASSERT_TRUE(Sox({"base.wav", "-e", "mu-law", "base.au"}));
    const std::string au = Bytes("base.au");
    const auto withAu = [&](std::size_t at, std::uint32_t value) {
        std::string file = au;
        const char be[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        file.replace(at, 4, be, 4);
        return file;
    };
    const std::pair<const char*, std::string> wavCases[] = {
        {"no channels", withFmt(2, U16(0))},
        {"rate 0", withFmt(4, U32(0))},
        {"12 bits", withFmt(14, U16(12))},
        {"short format chunk", Riff(Chunk("fmt ", fmt.substr(0, 8)) + Chunk("data", data))},
        {"data larger than the file", Riff(Chunk("fmt ", fmt)) + "data" + U32(0x7FFFFFF0) + data},
        {"chunk larger than the file", Riff(Chunk("fmt ", fmt)) + "LIST" + U32(0xFFFFFFF0) + "x"},
        {"cut in a chunk header", Riff(Chunk("fmt ", fmt)) + "da"},
        {"empty data", Riff(Chunk("fmt ", fmt) + Chunk("data", ""))},
        {"not RIFF", "RIFX" + Riff("").substr(4)},
        {"empty file", ""},
    };
    for (const auto& [label, file] : wavCases) {
        SCOPED_TRACE(label);
        Put("bad.wav", file);
        EXPECT_FALSE(m_manager->LoadSound(1, "bad"));
        EXPECT_FALSE(DecodeWavFile("bad.wav"));
    }
    fs::remove(PathOf("bad.wav"));
    const std::pair<const char*, std::string> auCases[] = {
        {"data offset inside the header", withAu(4, 8)},
        {"data offset past the end", withAu(4, static_cast<std::uint32_t>(au.size() + 1))},
        {"data size past the end", withAu(8, static_cast<std::uint32_t>(au.size()))},
        {"unknown size", withAu(8, 0xFFFFFFFF)},
        {"16-bit linear", withAu(12, 3)},
        {"no channels", withAu(20, 0)},
        {"rate 0", withAu(16, 0)},
        {"header cut short", au.substr(0, 20)},
        {"not .snd", "xsnd" + au.substr(4)},
    };
    for (const auto& [label, file] : auCases) {
        SCOPED_TRACE(label);
        Put("bad.au", file);
        EXPECT_FALSE(m_manager->LoadSound(1, "bad"));
    }
}

TEST_F(SoundFilesTest, SunAudioMuLawAndLinear)
{
    // 1000 mu-law bytes become 2000 bytes of 16-bit samples.
    ASSERT_TRUE(Sox({"-n", "-r", "8000", "-c", "1", "-e", "mu-law", "law.au", "synth", "0.125", "sine", "300"}));
    const std::string file = Bytes("law.au");
    ASSERT_TRUE(Sox({"law.au", "-e", "signed-integer", "-b", "16", "-t", "raw", "law.raw"}));
    auto buffer = Load("law");
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Format().bitsPerSample, 16);
    EXPECT_EQ(buffer->Format().samplesPerSecond, 8000u);
    ASSERT_EQ(buffer->Bytes().size(), 2000u);
    // sox expands mu-law on the G.711 scale (loudest 32124); ours tops out at 31616, so compare in proportion.
    const std::string reference = Bytes("law.raw");
    ASSERT_EQ(reference.size(), 2000u);
    for (std::size_t i = 0; i < 1000; ++i) {
        std::int16_t ours, theirs;
        std::memcpy(&ours, buffer->Bytes().data() + 2 * i, 2);
        std::memcpy(&theirs, reference.data() + 2 * i, 2);
        ASSERT_NEAR(ours, theirs, 8 + 0.035 * std::abs(theirs)) << "sample " << i;
    }
    const std::pair<int, int> expansion[] = {{255, 0},     {127, 0},     {240, 120},   {239, 128},  {224, 368},
                                             {144, 15744}, {129, 30592}, {128, 31616}, {0, -31616}, {112, -120}};
    for (const auto& [byte, sample] : expansion)
        EXPECT_EQ(ExpandMuLaw(static_cast<std::uint8_t>(byte)), sample) << byte;
    // 8-bit linear samples are signed in the file and come out as the unsigned samples sox would write.
    ASSERT_TRUE(Sox({"base.wav", "-e", "signed-integer", "-b", "8", "-c", "2", "lin.au"}));
    ASSERT_TRUE(Sox({"lin.au", "-e", "unsigned-integer", "-b", "8", "-t", "raw", "lin.raw"}));
    buffer = Load("lin");
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Format().bitsPerSample, 8);
    EXPECT_EQ(buffer->Format().channels, 2);
    EXPECT_EQ(BufferBytes(buffer), Bytes("lin.raw"));
}

TEST_F(SoundFilesTest, OggVorbisDecodedWhole)
{
    if (!Tool({"oggenc", "--version"}))
        GTEST_SKIP() << "oggenc is not installed";
    ASSERT_TRUE(Sox({"-n", "-r", "22050", "-b", "16", "-c", "2", "a.wav", "synth", "0.5", "sine", "440"}));
    ASSERT_TRUE(Sox({"-n", "-r", "22050", "-b", "16", "-c", "2", "b.wav", "synth", "0.25", "sine", "660"}));
    ASSERT_TRUE(Sox({"-n", "-r", "44100", "-b", "16", "-c", "2", "c.wav", "synth", "0.25", "sine", "660"}));
    // Each stream gets its own serial number: left to oggenc, two runs a second apart can draw the same one.
    for (const auto& [name, serial] : {std::pair{"a", "11"}, {"b", "12"}, {"c", "13"}})
        ASSERT_TRUE(Tool({"oggenc", "-Q", "-s", serial, "-o", std::string(name) + ".ogg", std::string(name) + ".wav"}));
    auto buffer = Load("a");
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Format().channels, 2);
    EXPECT_EQ(buffer->Format().samplesPerSecond, 22050u);
    EXPECT_EQ(buffer->Format().bitsPerSample, 16);
    EXPECT_EQ(buffer->Frames(), 11025u);
    EXPECT_NEAR(m_manager->GetSoundLength(1), 0.5f, 1e-4f);
    // Linked streams of one format load as one sound; a change of rate between links is refused.
    const std::string a = Bytes("a.ogg"), b = Bytes("b.ogg"), c = Bytes("c.ogg");
    Put("ab.ogg", a + b);
    buffer = Load("ab");
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Frames(), 11025u + 5512u);
    Put("ac.ogg", a + c);
    EXPECT_FALSE(Load("ac"));
    // Links that share a serial number read as one stream whose length is the last link's alone; decoding that
    // length would keep only the start of the first link.
    ASSERT_TRUE(Tool({"oggenc", "-Q", "-s", "11", "-o", "b11.ogg", "b.wav"}));
    Put("same.ogg", a + Bytes("b11.ogg"));
    buffer = Load("same");
    EXPECT_FALSE(buffer) << buffer->Frames() << " frames";
    // A stream cut short decodes less than it announced... or cannot find its length: either way refused.
    Put("cut.ogg", a.substr(0, a.size() * 2 / 3));
    EXPECT_FALSE(Load("cut"));
    Put("header.ogg", a.substr(0, 200));
    EXPECT_FALSE(Load("header"));
}

// oggenc stores the channels of a WAVE file in Vorbis order (the centre second); both the effect and the music
// decoder give them back in WAVE order, so that the first two, which a stereo output plays, are left and right.
TEST_F(SoundFilesTest, OggChannelsComeBackInWaveOrder)
{
    if (!Tool({"oggenc", "--version"}))
        GTEST_SKIP() << "oggenc is not installed";
    // Each WAVE channel a tone of its own loudness: front left, front right, centre, low frequency, back left, back
    // right.
    const double volumes[] = {0.05, 0.5, 0.2, 0.1, 0.3, 0.4};
    for (int channel = 0; channel < 6; ++channel)
        ASSERT_TRUE(Sox({"-n", "-r", "22050", "-b", "16", "-c", "1", "c" + std::to_string(channel) + ".wav", "synth",
                         "0.5", "sine", "1000", "vol", std::to_string(volumes[channel])}));
    for (int channels : {3, 6}) {
        SCOPED_TRACE(channels);
        const std::string name = "ch" + std::to_string(channels);
        std::vector<std::string> merge = {"-M"};
        for (int channel = 0; channel < channels; ++channel)
            merge.push_back("c" + std::to_string(channel) + ".wav");
        merge.insert(merge.end(), {"-t", "wavpcm", name + ".wav"});
        ASSERT_TRUE(Sox(merge));
        ASSERT_TRUE(Tool({"oggenc", "-Q", "-q", "6", "-o", name + ".ogg", name + ".wav"}));
        auto buffer = Load(name);
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->Format().channels, channels);
        const std::vector<std::int16_t> effect = Samples(BufferBytes(buffer));
        auto music = OpenMusicDecoder(name + ".ogg");
        ASSERT_TRUE(music);
        ASSERT_EQ(music->Channels(), channels);
        std::vector<std::int16_t> streamed(std::size_t(music->Length()) * channels);
        ASSERT_EQ(music->Read(streamed.data(), music->Length()), music->Length());
        for (int channel = 0; channel < channels; ++channel) {
            const double expected = volumes[channel] * 32767 / std::sqrt(2.0);
            EXPECT_NEAR(Rms(effect, 1000, 8000, channel, channels), expected, expected * 0.1) << "effect " << channel;
            EXPECT_NEAR(Rms(streamed, 1000, 8000, channel, channels), expected, expected * 0.1) << "music " << channel;
        }
    }
}

TEST_F(SoundFilesTest, SoundsInsideAPak)
{
    if (!ZipAvailable())
        GTEST_SKIP() << "zip is not installed";
    fs::create_directories(PathOf("pak/Sounds"));
    ASSERT_TRUE(Sox({"base.wav", "-e", "mu-law", "pak/Sounds/Click.au"}));
    ASSERT_TRUE(Tool({"oggenc", "-Q", "-o", "pak/Sounds/Ring.ogg", "base.wav"}));
    ASSERT_TRUE(MakeZip(PathOf("pak"), PathOf("Game.pak")));
    fs::remove_all(PathOf("pak"));
    ASSERT_TRUE(PakMount(PathOf("Game.pak").string(), nullptr, false));
    EXPECT_TRUE(Load("sounds\\click"));
    EXPECT_TRUE(Load("Sounds/RING"));
}

} // namespace
