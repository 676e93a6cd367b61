// The "Timelines" of an animation clip, then the animation driven: stepped, named frames gone to, copied.
#include "FuzzSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("timelines.xml", data, size);
    auto clip = Nimbo::Clip::CreateDetached("anim");
    auto animation = std::make_shared<Nimbo::TTimeAnimation>();
    clip->SetContentRef(animation);
    animation->SetClip(clip);
    animation->SetJumpTo("start");
    {
        Nimbo::XMLParser parser;
        if (!parser.OpenFile("timelines.xml"))
            return 0;
        Nimbo::XMLToken token;
        try {
            while (parser.NextToken(token))
                Nimbo::ReadTimelines(parser, token, *clip);
        } catch (const Nimbo::Scene::xSceneException&) {
        }
    }
    // Every other timeline finds its clips, so the appliers run as well as the skipping of broken timelines.
    bool give = true;
    for (const Nimbo::TTimeline& timeline : animation->GetTimelines()) {
        if (give && !clip->FindChild("PIVOT_" + timeline.id))
            if (auto pivot = clip->CreateChild(nullptr, "PIVOT_" + timeline.id))
                pivot->CreateChild(nullptr, timeline.id);
        give = !give;
    }
    for (float seconds : {0.0f, 0.04f, 2.5f, 0.016666668f, -1.0f, 0.5f})
        animation->Update(seconds);
    for (const char* name : {"start", "loop", "", "end"})
        animation->GotoNamedFrame(name);
    animation->AdvanceFrames(40);
    auto copy = clip->Clone();
    if (auto copied = std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(copy->GetContent()))
        copied->SetFrame(3);
    return 0;
}
