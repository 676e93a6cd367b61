/*
 * Drives particle systems in whole multiples of their fixed time step and checks ages, live
 * counts, colours, draw calls and sounds against values worked out by hand. Most tests start from
 * Plain, change the fields they look at, and build the system with Make. A system emits after
 * Fire, or after FireAt once its delay has run out, and an age of -2 marks one that is not
 * running. RecordingGraphics, RecordingSounds and SoundIds take the place of the real renderer,
 * sound manager and resource manager and log what they are asked for. The manager test adds the
 * limits and the removal of spent systems.
 */
#include "engine/content/PfxParticleSystem.h"

#include "engine/content/PfxParticleManager.h"

#include "Renderer/Graphics.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/NullImage.h"
#include "engine/audio/DSoundManager.h"
#include "engine/audio/SoundInstance.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/PakTestSupport.h"
#include "engine/core/Random.h"
#include "engine/core/TestSystem.h"
#include "tools/pfx/PfxArchiveWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Pfx::pfxParticleManager;
using Pfx::pfxParticleSystem;
using Pfx::TPfxParticleSystemInfo;

// One step is about 0.0333 s, so 30 steps make a second.
constexpr float kStep = pfxParticleSystem::kStep;

// A long-lived emitter of white particles at the origin; tests change what they look at.
TPfxParticleSystemInfo Plain()
{
    TPfxParticleSystemInfo d;
    // At 30 particles a second a step emits one. With lives of 5 s none of them dies in a test of
    // a few steps, so the live count equals the number emitted.
    d.nEmission = 30.0f;
    d.fLifetime = 10.0f;
    d.fParticleLifeMin = 5.0f;
    d.fParticleLifeMax = 5.0f;
    d.fSpeedMin = 1.0f;
    d.fSpeedMax = 2.0f;
    d.fSizeStart = 1.0f;
    d.fSizeEnd = 1.0f;
    d.m_colors[0] = {1, 1, 1, 1};
    d.m_colors[1] = {1, 1, 1, 1};
    d.m_colTimePeriods[0] = 0.5f;
    d.m_colTimePeriods[1] = 0.5f;
    d.m_colorsActive = 2;
    return d;
}

std::shared_ptr<pfxParticleSystem> Make(const TPfxParticleSystemInfo& info)
{
    auto system = std::make_shared<pfxParticleSystem>();
    system->SetInfo(info);
    return system;
}

TEST(PfxParticleSystemTest, ParticleRandomIsTheLinearCongruentialSequence)
{
    Pfx::ParticleRandomSeed(1);
    // The result is the high part of the state over 65535: 2745024 / 65536 is 41 after dropping
    // the fraction. Seeding again before the next call restarts the sequence, so the same 41 is
    // scaled into the range 10 to 20.
    EXPECT_EQ(Pfx::ParticleRandomFloat(0.0f, 1.0f), 41.0f / 65535.0f); // state 2745024
    Pfx::ParticleRandomSeed(1);
    EXPECT_EQ(Pfx::ParticleRandomFloat(10.0f, 20.0f), 10.0f + 10.0f * (41.0f / 65535.0f));
    // The inverse root is an approximation, and so is what Normalize makes with it; the tolerance
    // of 0.002 allows for that.
    EXPECT_NEAR(Pfx::FastInverseSqrt(4.0f), 0.5f, 0.002f);
    Pfx::pfxVector v(3.0f, 4.0f);
    v.Normalize();
    EXPECT_NEAR(v.x, 0.6f, 0.002f);
    EXPECT_NEAR(Pfx::pfxVector(0.0f, 1.0f).AngleTo(), 1.5707964f, 1e-6f);
    EXPECT_NEAR(Pfx::pfxVector(1.0f, 0.0f).AngleTo(Pfx::pfxVector(0.0f, 2.0f)), 1.5707964f, 0.01f);
}

TEST(PfxParticleSystemTest, FixedStepsCarryTheRemainder)
{
    auto system = Make(Plain());
    system->Fire();
    system->Update(0.05f);
    EXPECT_FLOAT_EQ(system->GetAge(), kStep) << "one step, 0.016666665 s kept";
    // The 0.0167 s kept from before and the new 0.02 s make 0.0367 s, enough for a second step.
    // Without the carried remainder 0.02 s would give none.
    system->Update(0.02f);
    EXPECT_FLOAT_EQ(system->GetAge(), 2 * kStep);
    // Zero, NaN and negative times must neither advance the age nor spoil the stored remainder.
    system->Update(0.0f);
    system->Update(std::nanf(""));
    system->Update(-1.0f);
    EXPECT_FLOAT_EQ(system->GetAge(), 2 * kStep) << "nothing to simulate";
}

TEST(PfxParticleSystemTest, DelayedFireWaitsForTheDelayToFallBelowZero)
{
    auto system = Make(Plain());
    system->FireAt(40.0f, 50.0f, 0.05f);
    // The first step brings the delay from 0.05 to about 0.0167, which is not below zero yet. The
    // second brings it to about -0.0167 and fires.
    system->Update(kStep);
    EXPECT_EQ(system->GetAge(), -2.0f);
    EXPECT_EQ(system->GetLiveCount(), 0);
    system->Update(kStep);
    EXPECT_GE(system->GetAge(), 0.0f) << "fired in the second step";
    EXPECT_GT(system->GetLiveCount(), 0);
    EXPECT_EQ(system->GetTransform().GetTranslation().x, 40.0f);

    auto paused = Make(Plain());
    paused->SetPaused(true);
    paused->FireAt(1.0f, 2.0f, 0.05f);
    paused->Update(1.0f);
    EXPECT_EQ(paused->GetAge(), -2.0f) << "a paused system's delay does not run down";

    auto never = Make(Plain());
    // A delay that is negative from the start means that nothing is pending, so the system does
    // not fire at all.
    never->FireAt(1.0f, 2.0f, -1.0f);
    never->Update(1.0f);
    EXPECT_EQ(never->GetAge(), -2.0f);
}

TEST(PfxParticleSystemTest, StopEndsTheEmissionAndLetsFlyingParticlesLive)
{
    for (bool infinite : {false, true}) {
        auto system = Make(Plain());
        system->SetInfinite(infinite);
        system->Fire();
        // Ten steps in total last a third of a second, far less than the 5 s lives. An unchanged
        // count therefore means no births, not births that balance deaths.
        system->Update(5 * kStep);
        const int flying = system->GetLiveCount();
        ASSERT_GT(flying, 0);
        system->Stop();
        system->Update(5 * kStep);
        EXPECT_EQ(system->GetLiveCount(), flying) << "no new particles; infinite " << infinite;
        // The two kinds end differently: an infinite system is asked through IsFinished, while a
        // finite one shows its end by the age of -2.
        EXPECT_EQ(infinite ? system->IsFinished() : system->GetAge() == -2.0f, true) << infinite;
    }

    // A pending delayed fire is called off too.
    auto delayed = Make(Plain());
    delayed->FireAt(1.0f, 2.0f, 0.05f);
    delayed->Stop();
    delayed->Update(1.0f);
    EXPECT_EQ(delayed->GetAge(), -2.0f);
    EXPECT_EQ(delayed->GetLiveCount(), 0);
}

TEST(PfxParticleSystemTest, EmissionCarriesFractionsFromStepToStep)
{
    TPfxParticleSystemInfo d = Plain();
    // 45 a second is 1.5 a step, and the remainder starts at 1. The first step has 2.5 and emits
    // 2, the second has 0.5 + 1.5 = 2 and emits 2, the third has 1.5 and emits 1, and from there 2
    // and 1 alternate.
    d.nEmission = 45.0f;
    auto system = Make(d);
    system->Fire();
    std::vector<int> emitted;
    int before = 0;
    for (int i = 0; i < 6; ++i) {
        system->Update(kStep);
        emitted.push_back(system->GetLiveCount() - before);
        before = system->GetLiveCount();
    }
    EXPECT_EQ(emitted, (std::vector<int>{2, 2, 1, 2, 1, 2}));
    // Ten particles are alive here, so the list's size is its room and not the live count. Loops
    // over the particles have to stop at GetLiveCount.
    EXPECT_EQ(system->GetParticles().size(), 64u) << "the list grows by 64 at a time";
}

TEST(PfxParticleSystemTest, TwoColoursFadeLinearlyOverEachLife)
{
    TPfxParticleSystemInfo d = Plain();
    d.nEmission = 1.0f; // the first step's remainder of 1 emits one particle
    d.fParticleLifeMin = d.fParticleLifeMax = 30 * kStep;
    d.m_colors[0] = {1.0f, 0.0f, 0.5f, 1.0f};
    d.m_colors[1] = {0.0f, 1.0f, 0.5f, 0.0f};
    auto system = Make(d);
    system->Fire();
    system->Update(kStep);
    ASSERT_EQ(system->GetLiveCount(), 1);
    // The particle is born in the update above with age 0, so 15 more steps bring it to half of
    // its 30-step life. Its first channel has then gone from 1 to about 0.5.
    for (int step = 1; step <= 15; ++step)
        system->Update(kStep);
    const Pfx::pfxParticle& p = system->GetParticles()[0];
    const float f = p.age / p.terminalAge;
    EXPECT_NEAR(f, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color[0], 1.0f - f, 1e-4f);
    EXPECT_NEAR(p.color[1], f, 1e-4f);
    EXPECT_NEAR(p.color[2], 0.5f, 1e-4f);
    EXPECT_NEAR(p.color[3], 1.0f - f, 1e-4f);
}

TEST(PfxParticleSystemTest, SameSeedsGiveTheSameParticles)
{
    TPfxParticleSystemInfo d = Plain();
    // The shape, the spread and the wide ranges bring random numbers into the positions, speeds,
    // lives and colours. Lives between 0.2 and 1 s within a run of 1.33 s also make particles die
    // on the way, so removal has to be repeatable too.
    d.m_emiterShape = 1;
    d.m_shapeSizeA = 20.0f;
    d.m_shapeSizeB = 10.0f;
    d.fSpread = 3.0f;
    d.fRadialAccelMin = -3.0f;
    d.fRadialAccelMax = 3.0f;
    d.fParticleLifeMin = 0.2f;
    d.fParticleLifeMax = 1.0f;
    d.m_colorsActive = 4;
    d.fColorVar = 0.5f;
    auto run = [&](std::uint32_t seed) {
        // Both generators are seeded, so that neither carries its state over from an earlier run.
        // Each run also finishes before the next one starts, because systems stepped in turn would
        // draw from the same sequence.
        Pfx::ParticleRandomSeed(seed);
        Nimbo::RandomSeed(seed);
        auto system = Make(d);
        system->Fire();
        system->Update(40 * kStep);
        return system;
    };
    auto a = run(7), b = run(7), c = run(8);
    ASSERT_GT(a->GetLiveCount(), 10);
    ASSERT_EQ(a->GetLiveCount(), b->GetLiveCount());
    bool differs = false;
    for (int i = 0; i < a->GetLiveCount(); ++i) {
        const Pfx::pfxParticle& p = a->GetParticles()[i];
        const Pfx::pfxParticle& q = b->GetParticles()[i];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_EQ(p.vx, q.vx);
        EXPECT_EQ(p.size, q.size);
        EXPECT_EQ(p.terminalAge, q.terminalAge);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p.color[k], q.color[k]);
        // The third run may have fewer live particles, so its index is checked first. One
        // differing position is enough.
        if (i < c->GetLiveCount() && c->GetParticles()[i].x != p.x)
            differs = true;
    }
    EXPECT_TRUE(differs) << "another seed gives other particles";
}

TEST(PfxParticleSystemTest, ScaleIsKeptBetweenOneHundredthAndOneHundred)
{
    const struct
    {
        // The bounds themselves are what out-of-range values become: 500 gives 100, while 0, -3
        // and NaN give 0.01. A scale can therefore not reach zero or mirror the particles.
        float given, kept;
    } cases[] = {{0.0f, 0.01f}, {500.0f, 100.0f}, {2.5f, 2.5f}, {-3.0f, 0.01f}, {std::nanf(""), 0.01f}};
    pfxParticleSystem system;
    for (const auto& c : cases) {
        system.SetScale(c.given);
        EXPECT_EQ(system.GetScale(), c.kept) << c.given;
    }
}

// Stored values that would index out of bounds, divide by zero or overflow an int give finite, bounded systems.
TEST(PfxParticleSystemTest, HostileDescriptionsStayFiniteAndBounded)
{
    const struct
    {
        const char* what;
        // A lambda without captures converts to this plain function pointer. Each change is
        // applied to a fresh Plain, so the cases do not add up.
        void (*change)(TPfxParticleSystemInfo&);
    } cases[] = {
        {"no active colours", [](TPfxParticleSystemInfo& d) { d.m_colorsActive = 0; }},
        {"seven active colours", [](TPfxParticleSystemInfo& d) { d.m_colorsActive = 7; }},
        {"negative active colours", [](TPfxParticleSystemInfo& d) { d.m_colorsActive = -5; }},
        {"particles without life", [](TPfxParticleSystemInfo& d) { d.fParticleLifeMin = d.fParticleLifeMax = 0.0f; }},
        {"colour periods of zero",
         [](TPfxParticleSystemInfo& d) {
             d.m_colorsActive = 4;
             d.m_colTimePeriods[0] = d.m_colTimePeriods[1] = 0.0f;
         }},
        {"huge emission", [](TPfxParticleSystemInfo& d) { d.nEmission = 1e30f; }},
        {"negative emission", [](TPfxParticleSystemInfo& d) { d.nEmission = -1e30f; }},
        {"undefined emission", [](TPfxParticleSystemInfo& d) { d.nEmission = std::nanf(""); }},
    };
    for (const auto& c : cases) {
        TPfxParticleSystemInfo d = Plain();
        c.change(d);
        auto system = Make(d);
        system->Fire();
        for (int i = 0; i < 10; ++i)
            system->Update(kStep);
        EXPECT_LE(system->GetLiveCount(), pfxParticleSystem::kMaxParticles) << c.what;
        // The list grows in blocks of 64: seven make 448 and an eighth would make 512. The last
        // growth must therefore be cut short to stay within 500.
        EXPECT_LE(system->GetParticles().size(), 500u) << c.what;
        for (int i = 0; i < system->GetLiveCount(); ++i) {
            const Pfx::pfxParticle& p = system->GetParticles()[i];
            EXPECT_TRUE(std::isfinite(p.size) && std::isfinite(p.x)) << c.what;
            for (float channel : p.color)
                ASSERT_TRUE(std::isfinite(channel)) << c.what;
        }
    }
}

// Records what reaches the renderer.
class RecordingGraphics : public Nimbo::Graphics
{
public:
    void SubmitImageQuadsTransformed(const std::shared_ptr<Nimbo::Image>& image,
                                     const Nimbo::TransformedImageQuad* quads, int count) override
    {
        ++calls;
        lastImage = image.get();
        // Copies the quads, because the pointer is good for no longer than the call can be relied
        // on.
        recorded.assign(quads, quads + count);
    }
    int calls = 0;
    // A plain pointer, used for comparison. A shared one would keep the image alive and defeat the
    // dropped-image check at the end of the test below.
    Nimbo::Image* lastImage = nullptr;
    std::vector<Nimbo::TransformedImageQuad> recorded;
};

TEST(PfxParticleSystemTest, EveryLiveParticleGoesToTheRendererInOneCall)
{
    auto image = std::make_shared<Nimbo::NullImage>();
    image->width = 16;
    image->height = 8;
    TPfxParticleSystemInfo d = Plain();
    d.fSizeStart = d.fSizeEnd = 2.0f;
    d.mbAdditiveBlend = true;
    auto system = Make(d);
    RecordingGraphics graphics;
    system->Fire();
    system->Update(5 * kStep);
    system->Render(graphics);
    EXPECT_EQ(graphics.calls, 0) << "no texture, nothing drawn";

    system->SetTexture(image);
    system->SetColor(255, 0, 255, 128);
    system->SetScale(1.5f);
    system->Render(graphics);
    ASSERT_EQ(graphics.calls, 1);
    EXPECT_EQ(graphics.lastImage, image.get());
    ASSERT_EQ(static_cast<int>(graphics.recorded.size()), system->GetLiveCount());
    const Nimbo::TransformedImageQuad& q = graphics.recorded[0];
    EXPECT_EQ(q.width, 16.0f);
    EXPECT_EQ(q.height, 8.0f);
    EXPECT_EQ(q.uWidth, 1.0f);
    // The particles are white, so the system's colour comes through unchanged: alpha 128 is 0x80,
    // followed by red FF, green 00 and blue FF.
    EXPECT_EQ(q.colour, 0x80FF00FFu);
    // The length of these two entries is the scale whatever the rotation: size 2 times system
    // scale 1.5 is 3.
    EXPECT_NEAR(std::hypot(q.transform.m[0], q.transform.m[1]), 3.0f, 1e-4f) << "size times the system's scale";
    // A second graphics object in draw mode 1 supplies the expected blend factors, so the test
    // does not repeat their values.
    Nimbo::Graphics additive;
    additive.SetDrawMode(1);
    EXPECT_EQ(graphics.blendSource, additive.blendSource);
    EXPECT_EQ(graphics.blendDestination, additive.blendDestination);
    // The system does not keep its texture alive. Once the last owner lets go, Render has to
    // notice and submit nothing.
    image.reset();
    graphics.calls = 0;
    system->Render(graphics);
    EXPECT_EQ(graphics.calls, 0) << "a dropped image stops the drawing";
}

TEST(PfxParticleSystemTest, ManagerKeepsAHundredSystemsAndDropsSpentOnes)
{
    TPfxParticleSystemInfo shortLived = Plain();
    // This system emits for two steps, and its particles live for three more. It is still there
    // after the first update below and gone after seven.
    shortLived.fLifetime = 2 * kStep;
    shortLived.fParticleLifeMin = shortLived.fParticleLifeMax = 3 * kStep;
    pfxParticleManager manager;
    // Each system is placed at an x equal to its index, so a position tells later which system
    // sits in a slot.
    for (int i = 0; i < pfxParticleManager::kMaxSystems; ++i)
        ASSERT_TRUE(manager.SpawnPS(Make(i == 0 ? shortLived : Plain()), 1.0f * i, 0.0f));
    EXPECT_FALSE(manager.SpawnPS(Make(Plain()), 0, 0)) << "the 101st";
    EXPECT_EQ(manager.GetSystem(1)->GetTransform().GetTranslation().x, 1.0f);

    manager.Update(kStep);
    EXPECT_EQ(manager.GetCount(), 100);
    for (int i = 0; i < 6; ++i)
        manager.Update(kStep);
    EXPECT_EQ(manager.GetCount(), 99) << "the spent system went once its particles died";
    // Removal shifts the later systems down, so an index is not a lasting handle to a system.
    EXPECT_EQ(manager.GetSystem(0)->GetTransform().GetTranslation().x, 1.0f) << "the others moved down";
    EXPECT_TRUE(manager.SpawnPS(Make(Plain()), 0, 0));

    auto paused = Make(shortLived);
    pfxParticleManager other;
    other.SpawnPS(paused, 0, 0);
    paused->SetPaused(true);
    // One second is 30 steps, far beyond the short life, so only the pause can explain that the
    // system is still there.
    other.Update(1.0f);
    EXPECT_EQ(other.GetCount(), 1) << "a paused system stays";
    manager.KillAll();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_FALSE(manager.GetSystem(0));
}

// Sounds by id: records what the particles ask of the sound manager.
struct PlayedSound
{
    int id;
    bool looped;
    bool release;
};

class RecordingSounds : public Nimbo::DSoundManager
{
public:
    class Instance : public Nimbo::SoundInstance
    {
    public:
        Instance(RecordingSounds& owner, int id) : m_owner(owner), m_id(id) {}
        void Release() override {}
        void SetBaseVolume(float) override {}
        void SetBasePan(int) override {}
        void AdjustPitch(float) override {}
        void SetVolume(float) override {}
        void SetPan(int) override {}
        float GetLength() override { return 1.0f; }
        bool Play(bool looping, bool autoRelease) override
        {
            m_owner.played.push_back({m_id, looping, autoRelease});
            return true;
        }
        void Stop() override {}
        // A pause goes into the same list with both flags false, which keeps it in order with the
        // plays. The test below tells it from a play by its release flag.
        void Pause() override { m_owner.played.push_back({m_id, false, false}); }
        bool IsPlaying() override { return true; }
        bool CheckReleased() override { return false; }
        float GetVolume() override { return 1.0f; }
        void UpdateFade(float) override {}
        void SetFadeOutStep(float) override {}

    private:
        // The instance writes into its owner's list, so the sound manager must outlive it. In the
        // test below the manager is declared before the particle system, which is therefore
        // destroyed first.
        RecordingSounds& m_owner;
        int m_id;
    };
    std::shared_ptr<Nimbo::SoundInstance> GetSoundInstance(int id) override
    {
        return std::make_shared<Instance>(*this, id);
    }
    std::vector<PlayedSound> played;
};

class SoundIds : public Nimbo::ResourceManager
{
public:
    int GetSoundId(const std::string& name) override
    {
        asked.push_back(name);
        auto it = ids.find(name);
        // An unknown name gives -1, and the request is logged either way.
        return it == ids.end() ? -1 : it->second;
    }
    std::map<std::string, int> ids{{"sounds\\whoosh", 4}, {"sounds\\pop", 9}};
    std::vector<std::string> asked;
};

TEST(PfxParticleSystemTest, StartAndEndSoundsPlayByIdAtTheirTimes)
{
    TestSystem platform;
    auto sounds = std::make_shared<RecordingSounds>();
    auto resources = std::make_shared<SoundIds>();
    // Both managers must be in place before the load, because the sound names are turned into ids
    // while the file is loaded and not when the system fires.
    platform.m_soundManager = sounds;
    platform.m_resourceManager = resources;

    TPfxParticleSystemInfo d = Plain();
    d.fLifetime = 4 * kStep;
    // The folders in front of "sounds" must be gone by the time the name is looked up; the list of
    // requested names below shows that.
    d.m_soundStartPath = "C:\\work\\data\\Game\\sounds\\whoosh";
    d.m_soundEndPath = "sounds\\pop";
    d.m_loopedSound = true;
    // Two steps stay short of a delay of 2.5 steps and the third passes it, so the start sound
    // falls on the third step. The lifetime ends on the fourth, which brings the end sound.
    d.m_delaySoundStart = 2.5f * kStep;

    NimboTest::TempDir dir;
    NimboTest::WriteFile(dir.Path() / "fx" / "spark.bin", PfxTools::WriteArchive(d, 5, PfxTools::ArchiveKind::Binary));
    ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
    ASSERT_TRUE(Nimbo::PakMount(dir.Path().string(), nullptr, false));
    pfxParticleSystem system;
    // The result is stored and checked after the shutdown. A failed assertion returns from the
    // test at once and would otherwise leave the file system running for the tests that follow.
    const bool loaded = system.LoadFromFile("fx\\spark.bin", false);
    Nimbo::PakFileSystemShutdown();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(system.GetFolder(), "fx\\");
    EXPECT_EQ(resources->asked, (std::vector<std::string>{"sounds\\whoosh", "sounds\\pop"}));
    EXPECT_EQ(system.GetStartSoundId(), 4);
    EXPECT_EQ(system.GetEndSoundId(), 9);

    system.Fire();
    system.Update(2 * kStep);
    EXPECT_TRUE(sounds->played.empty()) << "the start sound waits for its delay";
    system.Update(kStep);
    ASSERT_EQ(sounds->played.size(), 1u);
    EXPECT_EQ(sounds->played[0].id, 4);
    EXPECT_TRUE(sounds->played[0].looped);
    EXPECT_TRUE(sounds->played[0].release);
    system.Update(kStep);
    ASSERT_EQ(sounds->played.size(), 2u) << "the lifetime ended";
    EXPECT_EQ(sounds->played[1].id, 9);
    EXPECT_FALSE(sounds->played[1].looped);
    EXPECT_EQ(system.GetAge(), -2.0f);
    system.Update(10 * kStep);
    EXPECT_EQ(sounds->played.size(), 2u) << "each sound once";

    // The emitter has already finished, yet its looped start sound still follows the pause. The
    // end sound adds no entry of its own.
    system.SetPaused(true);
    system.SetPaused(false);
    ASSERT_EQ(sounds->played.size(), 4u) << "pausing pauses the start sound, resuming plays it on";
    EXPECT_EQ(sounds->played[2].id, 4);
    EXPECT_FALSE(sounds->played[2].release) << "the pause";
    EXPECT_TRUE(sounds->played[3].looped);
}

TEST(PfxParticleSystemTest, FailedLoadsReportNotLoaded)
{
    // The file system is running but nothing is mounted, so the load fails for want of the file.
    ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
    pfxParticleSystem system;
    EXPECT_FALSE(system.LoadFromFile("particles/missing.xml", true));
    Nimbo::PakFileSystemShutdown();
}

} // namespace
