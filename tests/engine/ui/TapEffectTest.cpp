/*
 * Checks that a tap makes its own copy of a particle system, places it at the tapped point and
 * runs it through Update and Draw. The resource manager is replaced by one that clones a template
 * built in SetUp, and the graphics by one that counts quads, so no files or renderer are needed.
 * The last test checks that the application owns such an effect only when its input is set up for
 * touch, and advances it from its frame update.
 */
#include "engine/ui/TapEffect.h"

#include "Renderer/Graphics.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/NullImage.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/TestApplication.h"
#include "engine/core/TestSystem.h"
#include "engine/ui/InputManager.h"

#include <gtest/gtest.h>

namespace {

// Hands out copies of one in-memory template under the tap effect's name.
class TapResources : public Nimbo::ResourceManager
{
public:
    // Records each name asked for and returns null until a test sets the template, which stands
    // for a resource that is not there.
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id) override
    {
        asked.push_back(id);
        return tap ? tap->Clone() : nullptr;
    }
    std::shared_ptr<Pfx::pfxParticleSystem> tap;
    std::vector<std::string> asked;
};

// Adds up the quads it is handed instead of drawing them.
class CountingGraphics : public Nimbo::Graphics
{
public:
    void SubmitImageQuadsTransformed(const std::shared_ptr<Nimbo::Image>&, const Nimbo::TransformedImageQuad*,
                                     int count) override
    {
        quads += count;
    }
    int quads = 0;
};

class TapEffectTest : public testing::Test
{
protected:
    // Builds the template. A particle lives 0.5 seconds and the tests advance by 0.1, so what is
    // emitted in that step is still alive when it is counted.
    void SetUp() override
    {
        system.m_resourceManager = resources;
        Pfx::TPfxParticleSystemInfo burst;
        burst.nEmission = 300.0f;
        burst.fLifetime = 0.1f;
        burst.fParticleLifeMin = burst.fParticleLifeMax = 0.5f;
        burst.fSizeStart = burst.fSizeEnd = 1.0f;
        burst.m_colorsActive = 2;
        template_->SetInfo(burst);
        image->width = image->height = 8;
        template_->SetTexture(image);
    }

    TestSystem system;
    std::shared_ptr<TapResources> resources = std::make_shared<TapResources>();
    std::shared_ptr<Pfx::pfxParticleSystem> template_ = std::make_shared<Pfx::pfxParticleSystem>();
    std::shared_ptr<Nimbo::NullImage> image = std::make_shared<Nimbo::NullImage>();
};

TEST_F(TapEffectTest, ATapFiresACopyOfTheTapParticleWhereItHappened)
{
    Nimbo::TapEffect effect;
    CountingGraphics graphics;
    effect.OnTap(10.0f, 20.0f);
    EXPECT_FALSE(effect.GetSystem()) << "no particle resource yet";
    // With no particle system to run, both calls must simply do nothing.
    effect.Update(0.1f);
    effect.Draw(graphics);
    EXPECT_EQ(graphics.quads, 0);

    resources->tap = template_;
    // The same effect object is used again, so the earlier failed lookup must not stop it from
    // asking anew.
    effect.OnTap(300.0f, 200.0f);
    ASSERT_TRUE(effect.GetSystem());
    EXPECT_NE(effect.GetSystem(), template_) << "a copy, not the template";
    EXPECT_EQ(resources->asked.back(), "PARTICLE_COMMON_GUI_TAP");
    EXPECT_EQ(effect.GetSystem()->GetTransform().GetTranslation().x, 300.0f);
    EXPECT_EQ(effect.GetSystem()->GetTransform().GetTranslation().y, 200.0f);
    effect.Update(0.1f);
    EXPECT_GT(effect.GetSystem()->GetLiveCount(), 0);
    graphics.SetDrawMode(1);
    effect.Draw(graphics);
    // Each live particle is expected to give exactly one quad.
    EXPECT_EQ(graphics.quads, effect.GetSystem()->GetLiveCount());
    EXPECT_EQ(template_->GetLiveCount(), 0) << "the template never runs";
}

TEST_F(TapEffectTest, TheApplicationKeepsAndAdvancesOneOnTouchMachinesOnly)
{
    for (bool touch : {false, true}) {
        auto input = std::make_shared<Nimbo::InputManager>();
        // Only the last argument, the touch setting, differs between the two passes.
        input->Init(input, true, false, false, touch);
        system.m_inputManager = input;
        auto app = TestApplication::Create();
        auto effect = app->GetTapEffect();
        ASSERT_EQ(static_cast<bool>(effect), touch);
        if (!touch)
            continue;
        resources->tap = template_;
        effect->OnTap(5.0f, 5.0f);
        ASSERT_TRUE(effect->GetSystem());
        // The test never calls Update on the effect itself, so live particles can only come from
        // the application's own update.
        app->UpdateScreens(0.1f);
        EXPECT_GT(effect->GetSystem()->GetLiveCount(), 0) << "the frame update advances it";
    }
}

} // namespace
