#pragma once
// Door clips as a level scene holds them: a clip named "...Door" with the picture child "Image" and, for sliding
// doors, the marker children "Open" and "Close". Pictures come from a manifest whose images the fake renderer
// loads as 64 x 32: "DOOR" is a strip of four 16 x 32 cels played once in 0.4 s, "ONE" a single cel and "STILL"
// four cels without a timed animation.

#include "tests/engine/content/ClipTestSupport.h"
#include "tests/engine/content/ContentTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"

#include <memory>
#include <string>

class DoorTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        Manifest(R"(<Image id="DOOR" path="door.png" cols="4" anim="once" framedelay="10"/>
<Image id="ONE" path="one.png"/>
<Image id="STILL" path="still.png" cols="4"/>)");
    }

    // A door clip with a picture child; an empty image id gives a picture child without content.
    static std::shared_ptr<Nimbo::Clip> DoorClip(const std::string& name, const std::string& image = "DOOR")
    {
        auto clip = Nimbo::Clip::CreateDetached(name);
        clip->CreateChild(image.empty() ? nullptr : std::make_shared<Nimbo::TImageExRenderable>(image), "Image");
        return clip;
    }
    static std::shared_ptr<Nimbo::TImageExRenderable> Picture(const std::shared_ptr<Nimbo::Clip>& doorClip)
    {
        auto image = doorClip->FindChild("Image");
        return image ? std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(image->GetContent()) : nullptr;
    }
    // Lets the scene run for a while: the clip tree advances, then draws (the picture reports its end there).
    void Run(const std::shared_ptr<Nimbo::Clip>& clip, float seconds)
    {
        clip->Update(seconds);
        clip->Draw(graphics_);
    }
    // The cel the picture shows, as the source x of its last draw divided by the cel width.
    int ShownCel(const std::shared_ptr<Nimbo::Clip>& clip)
    {
        graphics_.calls.clear();
        clip->Draw(graphics_);
        return graphics_.calls.empty() ? -1 : static_cast<int>(graphics_.calls.back().source[0] / 16.0f);
    }

    RecordingGraphics graphics_;
};
