/*
 * Checks two controllers that pass a clip's transform on to another object, one to a particle
 * system and one to a widget. Both tests build a world matrix, hand it to SetTransform and read
 * the result back from the target. They also pin down opposite copy rules: a cloned particle
 * controller gets a system of its own, while a widget controller yields no clone.
 */
#include "tests/engine/content/ClipTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/ParticleControler.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/WidgetControler.h"
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

using Nimbo::TParticleControler;
using Nimbo::TWidgetControler;

namespace {

TEST(ParticleControlerTest, EmitterFollowsTheClipAndCopiesOwnTheirSystem)
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>();
    TParticleControler controler(system, false);
    Nimbo::Matrix3 world;
    world.MakeTranslation(30, 40);
    controler.SetTransform(world);
    EXPECT_EQ(system->GetTransform().GetTranslation().x, 30);
    EXPECT_EQ(system->GetTransform().GetTranslation().y, 40);

    // 51 / 255 is 0.2 and turns up at index 0 of the combined colour, so the fourth argument comes
    // first there. Index 2 holds the second argument, the zero.
    controler.SetInheritedColor(Nimbo::Color(255, 0, 255, 51));
    EXPECT_FLOAT_EQ(system->GetCombinedColor()[0], 0.2f);
    EXPECT_FLOAT_EQ(system->GetCombinedColor()[2], 0.0f);

    auto copy = std::static_pointer_cast<TParticleControler>(controler.Clone());
    ASSERT_TRUE(copy->GetSystem());
    EXPECT_NE(copy->GetSystem(), system);
    EXPECT_FALSE(copy->GetMoveWithClip());
    EXPECT_FALSE(copy->GetOwner());

    // Without a system every operation does nothing.
    TParticleControler empty(nullptr, true);
    RecordingGraphics graphics;
    empty.SetTransform(world);
    empty.Update(1.0f);
    empty.Draw(graphics, world);
    empty.SetInheritedColor(Nimbo::Color());
    EXPECT_FALSE(std::static_pointer_cast<TParticleControler>(empty.Clone())->GetSystem());
}

TEST(WidgetControlerTest, CentresTheWidgetOnTheClipAndIsNotCopied)
{
    auto widget = std::make_shared<Nimbo::Widget>();
    widget->Resize(0, 0, 40, 20);
    TWidgetControler controler(widget);
    Nimbo::Matrix3 world;
    world.MakeScale(2, 2);
    world.Translate(100, 60);
    controler.SetTransform(world);
    // The position is the world translation less half the unscaled size: 100 - 40 / 2 = 80 and 60
    // - 20 / 2 = 50. The scale of 2 goes into the widget's own transform instead.
    EXPECT_EQ(widget->GetX(), 80);
    EXPECT_EQ(widget->GetY(), 50);
    EXPECT_EQ(widget->GetTransform().GetScale().x, 2);
    EXPECT_FALSE(controler.Clone());

    auto clip = Nimbo::Clip::CreateDetached("button");
    clip->SetContent(std::make_shared<TWidgetControler>(widget));
    EXPECT_FALSE(clip->Clone()->GetContent()) << "a copied clip loses its widget controller";

    widget.reset();
    RecordingGraphics graphics;
    controler.SetTransform(world); // a widget that is gone is left alone
    controler.Draw(graphics, world);
}

} // namespace
