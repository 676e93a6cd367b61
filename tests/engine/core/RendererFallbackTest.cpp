/*
 * Drives the choice of a renderer and the making of services with scripted parts instead of real
 * devices. The fixture installs a renderer maker that answers from two sets, which a test edits
 * before it calls CreateRendererFor or InitRenderer; the scripted renderers then write their
 * starts and shutdowns to a list the test compares. The makers and the system clock are set for
 * the whole process, so each has to be put back after use.
 */
#include "engine/core/WinSystem.h"

#include "Renderer/NullRenderer.h"
#include "engine/core/OSServices.h"
#include "engine/ui/InputManager.h"
#include "platform/Clock.h"
#include "platform/InputDevices.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using Nimbo::RendererSwitch;

namespace {
// A back end that starts or fails as the test says and notes its shutdown.
class ScriptedRenderer : public Nimbo::NullRenderer
{
public:
    ScriptedRenderer(bool starts, std::vector<std::string>& events, std::string name)
        : m_starts(starts), m_events(events), m_name(std::move(name))
    {
    }
    bool Init(Nimbo::OsData*, int, int) override
    {
        m_events.push_back("init " + m_name);
        return m_starts;
    }
    bool Shutdown() override
    {
        m_events.push_back("shutdown " + m_name);
        return true;
    }

private:
    bool m_starts;
    // Refers to the fixture's list, so entries remain readable after the renderer is gone. The
    // list must outlive every renderer that writes to it.
    std::vector<std::string>& m_events;
    std::string m_name;
};

class RendererFallback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda holds a pointer to the fixture, so TearDown has to remove it before the
        // fixture is destroyed. An empty result tells the caller that this kind does not exist
        // here.
        Nimbo::WinSystem::SetRendererMaker([this](RendererSwitch kind) -> std::shared_ptr<Nimbo::Renderer> {
            const std::string name = Nimbo::RendererSwitchName(kind);
            made.push_back(name);
            if (!available.count(kind))
                return {};
            return std::make_shared<ScriptedRenderer>(!failing.count(kind), events, name);
        });
    }
    void TearDown() override { Nimbo::WinSystem::SetRendererMaker(nullptr); }

    std::set<RendererSwitch> available{RendererSwitch::Null, RendererSwitch::Gl, RendererSwitch::Dx9,
                                       RendererSwitch::Dx8};
    // A kind in this set is still made but returns false from Init, whereas a kind absent from
    // available is not made at all.
    std::set<RendererSwitch> failing;
    std::vector<std::string> made, events;
};

// Makes the services as a run makes them, without running.
class ServicesOnly : public Nimbo::WinSystem
{
public:
    using System::m_application;
    void Make(int argc, char** argv)
    {
        // The arguments are stored first because CreateServices reads switches from them: with
        // -gl, GetRendererKind already answers Gl after this call.
        m_argc = argc;
        m_argv = argv;
        CreateServices();
    }
};
} // namespace

TEST_F(RendererFallback, MissingBackEndsGiveWayAlongTheDefaultChain)
{
    const struct
    {
        RendererSwitch choice;
        std::set<RendererSwitch> missing;
        // With no choice the chain runs Dx9, Dx8, Null. A missing Gl enters it at Dx9, while a
        // missing Dx8 goes on to Null and does not turn back to Dx9.
        RendererSwitch expected;
    } cases[] = {
        {RendererSwitch::None, {}, RendererSwitch::Dx9},
        {RendererSwitch::None, {RendererSwitch::Dx9}, RendererSwitch::Dx8},
        {RendererSwitch::None, {RendererSwitch::Dx9, RendererSwitch::Dx8}, RendererSwitch::Null},
        {RendererSwitch::Gl, {}, RendererSwitch::Gl},
        {RendererSwitch::Gl, {RendererSwitch::Gl}, RendererSwitch::Dx9},
        {RendererSwitch::Dx8, {RendererSwitch::Dx8}, RendererSwitch::Null},
        {RendererSwitch::Dx9, {RendererSwitch::Dx9, RendererSwitch::Dx8}, RendererSwitch::Null},
        {RendererSwitch::Null, {}, RendererSwitch::Null},
    };
    for (const auto& c : cases) {
        // Filled again for each case, because the case before may have erased kinds.
        available = {RendererSwitch::Null, RendererSwitch::Gl, RendererSwitch::Dx9, RendererSwitch::Dx8};
        for (RendererSwitch kind : c.missing)
            available.erase(kind);
        // None is not an expected result in any row, so a call that left this output unset would
        // fail the comparison.
        RendererSwitch kind = RendererSwitch::None;
        auto renderer = Nimbo::CreateRendererFor(c.choice, kind);
        EXPECT_NE(renderer, nullptr) << Nimbo::RendererSwitchName(c.choice);
        EXPECT_EQ(kind, c.expected) << Nimbo::RendererSwitchName(c.choice);
    }
}

TEST_F(RendererFallback, FailedStartTriesTheNextBackEnd)
{
    // Gl is asked for on the command line and fails, Dx9 fails next, and Dx8 cannot be made, which
    // leaves Null.
    failing = {RendererSwitch::Gl, RendererSwitch::Dx9};
    available.erase(RendererSwitch::Dx8);
    char program[] = "murkwell";
    char gl[] = "-gl";
    char* argv[] = {program, gl};
    ServicesOnly system;
    system.Make(2, argv);
    // Until a renderer has started, the kind is the one asked for; InitRenderer then changes it to
    // the one that works.
    EXPECT_EQ(system.GetRendererKind(), RendererSwitch::Gl);
    EXPECT_TRUE(system.InitRenderer(nullptr, 1024, 768));
    EXPECT_EQ(system.GetRendererKind(), RendererSwitch::Null);
    EXPECT_NE(Nimbo::System::GetRenderer(), nullptr);
    // Each failed renderer is shut down before the next one starts. Dx8 leaves no entry, since no
    // object was made for it.
    const std::vector<std::string> expected = {"init OpenGL", "shutdown OpenGL", "init Direct3D 9",
                                               "shutdown Direct3D 9", "init null"};
    EXPECT_EQ(events, expected);
    system.Shutdown();
    EXPECT_EQ(events.back(), "shutdown null");
    EXPECT_EQ(Nimbo::System::GetRenderer(), nullptr);
}

namespace {
// Busy releasing resource groups for as many questions as the test says.
class ReleasingApplication : public TestApplication
{
public:
    bool IsReleasingGroups() override
    {
        ++questions;
        // The count is compared before it is lowered: starting from 2, the answers are true, true,
        // false.
        return busyAnswers-- > 0;
    }
    int busyAnswers = 0, questions = 0;
};
} // namespace

// The services as a run makes them: touch without a mouse starts in touch mode 3, and memory for loading waits
// while the application's screen stack releases groups.
TEST_F(RendererFallback, ServicesAreConnectedToTheDevicesAndTheApplication)
{
    const struct
    {
        bool mouse, touch;
        int mode;
    } cases[] = {{false, true, 3}, {true, true, 0}, {true, false, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        // Set before Make, because the input manager picks its touch mode from these devices while
        // the services are made.
        Nimbo::WinSystem::SetInputDevicesMaker([&] {
            auto devices = std::make_shared<Nimbo::Platform::FakeInputDevices>();
            devices->mouse = c.mouse;
            devices->touch = c.touch;
            return devices;
        });
        ServicesOnly system;
        char program[] = "murkwell";
        char* argv[] = {program, nullptr};
        system.Make(1, argv);
        ASSERT_TRUE(Nimbo::System::GetInputManager());
        EXPECT_EQ(Nimbo::System::GetInputManager()->GetTouchMode(), c.mode) << c.mouse << c.touch;
    }

    Nimbo::Platform::FakeClock clock;
    Nimbo::Platform::SetSystemClock(&clock);
    ServicesOnly system;
    char program[] = "murkwell";
    char* argv[] = {program, nullptr};
    system.Make(1, argv);
    auto app = std::make_shared<ReleasingApplication>();
    app->SetUp(app);
    app->busyAnswers = 2;
    system.m_application = app;
    // The caller owns the returned block, and the array form of unique_ptr frees it with delete[].
    std::unique_ptr<unsigned char[]> block(Nimbo::System::GetOSServices()->AllocateWhenIdle(64));
    EXPECT_TRUE(block);
    // Two busy answers and a free one make three questions. The waiting in between brings the fake
    // clock to 100 ms without real time passing.
    EXPECT_EQ(app->questions, 3);
    EXPECT_EQ(clock.MonotonicMs(), 100u);
    system.m_application.reset();
    // The clock is a local variable, so the process-wide pointer to it must be cleared before this
    // function returns.
    Nimbo::Platform::SetSystemClock(nullptr);
    Nimbo::WinSystem::SetInputDevicesMaker(nullptr);
}
