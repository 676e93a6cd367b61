/*
 * Plays a cut-scene as a row of slides, the children of the scene's "Slides" clip, with one shown
 * at a time. Load reads the scene, counts the slides and enters the first; from then on GotoSlide
 * makes every change of slide and sets the buttons to match. A slide moves the show on by itself
 * when its animation reaches the "finish" frame, while buttons and keys can jump ahead, step back
 * or end it. All ways out lead through Finish, which asks the menu manager for the next screen.
 */
#include "menus/MenuCutscene.h"

#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/audio/MusicInterface.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/SoundXAudio.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/System.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

const char kFinish[] = "finish";
const char kNext[] = "next";
// A fast-forward steps frame by frame; a named frame far out in the data must not hold the game for minutes.
// An hour of animation at 60 frames a second is more than any slide has.
constexpr int kMaxFastForwardFrames = 60 * 60 * 60;

// A null clip or one whose content is not a sound is ignored, so callers can pass any child
// unchecked.
void StopSound(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (auto sound = std::dynamic_pointer_cast<Nimbo::TSoundXAudio>(clip ? clip->GetContent() : nullptr))
        sound->Stop();
}

} // namespace

std::shared_ptr<TMenuBase> TMenuCutscene::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                         const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuCutscene>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

TMenuCutscene::~TMenuCutscene()
{
    m_slideFile.clear();
}

bool TMenuCutscene::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                           const std::string& layoutPath)
{
    if (!TMenuBase::Create(self, app, layoutPath))
        return false;
    // Kind and continue mode are reset here, so they must be set after Create. SetCutscene must
    // also come before GetResourceGroups and Load, which read the kind and the file.
    m_kind = kNone;
    m_slideIndex = -1;
    m_slideCount = 0;
    m_continueMode = false;
    return true;
}

void TMenuCutscene::SetCutscene(const std::string& file, int kind)
{
    m_slideFile = file;
    m_kind = kind;
}

void TMenuCutscene::GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    TMenuBase::GetResourceGroups(groups, atlases);
    std::vector<const char*> names = {"Cutscene"};
    if (m_kind == kIntro)
        names.insert(names.end(), {"CutsceneIntro", "CutsceneIntroHQ", "MainMenuBackgroundForCutscene"});
    else if (m_kind == kOutro)
        names.push_back("CutsceneOutro");
    // Each name is added to both lists, as a resource group and as an atlas.
    for (const char* name : names) {
        groups.push_back(name);
        atlases.push_back(name);
    }
}

void TMenuCutscene::Load()
{
    TMenuBase::Load();
    if (m_scene && !m_scene->Load(m_slideFile))
        NIMBO_LOG(Nimbo::LogWarning, "cut-scene %s not loaded: %s", m_slideFile.c_str(),
                  m_scene->GetLoadMessage().c_str());
    // The scene is attached after the cut-scene file has been loaded into it, and before GotoSlide
    // looks up buttons to show or hide.
    if (m_scene)
        m_buttons->AttachScene(m_scene);
    auto slides = SlidesClip();
    m_slideCount = slides ? slides->GetChildCount() : 0;
    NIMBO_LOG(Nimbo::LogInfo, "cut-scene %s (kind %d): %d slides", m_slideFile.c_str(), m_kind, m_slideCount);
    // With no slides the count is 0, so index 0 is out of range and GotoSlide settles on -1, the
    // state without a slide.
    GotoSlide(0);
    if (auto music = Nimbo::System::GetMusicInterface())
        music->SelectMusicSet("Cutscene");
    if (auto app = GetApplication())
        app->SetCutsceneShown(true);
}

std::shared_ptr<Nimbo::Clip> TMenuCutscene::SlidesClip() const
{
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    return root ? root->FindChild("Slides") : nullptr;
}

std::shared_ptr<Nimbo::Clip> TMenuCutscene::SlideClip(int index) const
{
    auto slides = SlidesClip();
    if (!slides || index < 0 || index >= slides->GetChildCount())
        return {};
    return slides->GetChild(index);
}

// Searches depth first: the clip itself, then each child's whole subtree in order. An animation
// nested deep in the first child therefore wins over one directly on the second.
std::shared_ptr<Nimbo::TTimeAnimation> TMenuCutscene::FindFirstAnimation(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip)
        return {};
    if (auto animation = std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(clip->GetContent()))
        return animation;
    for (const auto& child : clip->GetChildren()) {
        if (auto animation = FindFirstAnimation(child))
            return animation;
    }
    return {};
}

void TMenuCutscene::AdvanceClipTree(const std::shared_ptr<Nimbo::Clip>& clip, int frames)
{
    if (!clip)
        return;
    // The limit is 60 * 60 * 60 = 216000 frames. The reduced count is what the recursion passes
    // down, so the warning appears once per fast-forward and not again for each child.
    if (frames > kMaxFastForwardFrames) {
        NIMBO_LOG(Nimbo::LogWarning, "cut-scene fast-forward of %d frames at %s cut to %d", frames,
                  clip->GetFullPath().c_str(), kMaxFastForwardFrames);
        frames = kMaxFastForwardFrames;
    }
    if (auto animation = std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(clip->GetContent())) {
        animation->AdvanceFrames(frames);
        if (auto own = animation->GetClip()) {
            // Copies: a named frame's command may change the tree.
            const Nimbo::Clip::Children children = own->GetChildren();
            for (const auto& child : children) {
                // Sounds one or two levels below the animation's clip are stopped after the
                // advance, so those started by skipped frames do not play on over what follows.
                if (std::dynamic_pointer_cast<Nimbo::TSoundXAudio>(child ? child->GetContent() : nullptr)) {
                    StopSound(child);
                    continue;
                }
                if (!child)
                    continue;
                const Nimbo::Clip::Children grandchildren = child->GetChildren();
                for (const auto& grandchild : grandchildren)
                    StopSound(grandchild);
            }
        }
    }
    // The children are read after the advance, and each subtree moves by the same number of
    // frames, which keeps nested animations in step with their parent.
    const Nimbo::Clip::Children children = clip->GetChildren();
    for (const auto& child : children)
        AdvanceClipTree(child, frames);
}

void TMenuCutscene::SetButtonShown(const char* name, bool shown)
{
    if (auto button = GetButton(name))
        button->SetShown(shown);
}

void TMenuCutscene::GotoSlide(int index)
{
    // Any index outside the slides becomes -1, meaning that none is shown. OnKey relies on this to
    // notice that it has stepped past the last slide.
    if (index < 0 || index >= m_slideCount)
        index = -1;
    if (auto slides = SlidesClip()) {
        if (m_slideIndex >= 0 && m_slideIndex != index) {
            auto leaving = SlideClip(m_slideIndex);
            if (auto animation = FindFirstAnimation(leaving)) {
                // Unbound on every leave, so the callback of a slide no longer shown never moves the show on.
                animation->SetFrameCallback(kFinish, {});
                // Leaving forward (from the second slide on) plays the rest of the slide at once.
                if (index > m_slideIndex && m_slideIndex > 0) {
                    // A "finish" frame behind the slide's frame, however far, leaves nothing to play.
                    const std::int64_t rest =
                        std::int64_t(animation->GetNamedFrameTime(kFinish, 0)) - animation->GetFrame();
                    AdvanceClipTree(leaving, int(std::clamp<std::int64_t>(rest, 0, INT_MAX)));
                    animation->Stop();
                }
            }
        }
        const Nimbo::Clip::Children children = slides->GetChildren();
        for (int i = 0; i < static_cast<int>(children.size()); ++i) {
            if (!children[static_cast<size_t>(i)])
                continue;
            children[static_cast<size_t>(i)]->SetShown(i == index);
            // Every slide is halted, the one about to be shown included; that one is restarted
            // from its beginning further down.
            if (auto animation = FindFirstAnimation(children[static_cast<size_t>(i)]))
                animation->Stop();
        }
    }
    // Set after the leaving slide has been dealt with, which needs the old index, and before the
    // new slide plays, because its callback compares against this value.
    m_slideIndex = index;

    // With three slides, slide 0 shows Next and Skip, slide 1 adds Previous, and slide 2 shows
    // Previous with either Play or Continue, depending on m_continueMode. At -1 only Play or
    // Continue remains, so the player can still leave.
    const bool valid = index >= 0 && m_slideCount > 0;
    const bool last = !valid || index + 1 == m_slideCount;
    SetButtonShown("NextButton", valid && index + 1 < m_slideCount);
    SetButtonShown("PreviousButton", valid && index - 1 >= 0);
    SetButtonShown("SkipButton", valid && index + 1 < m_slideCount);
    SetButtonShown("PlayButton", !m_continueMode && last);
    SetButtonShown("ContinueButton", m_continueMode && last);

    auto animation = index >= 0 ? FindFirstAnimation(SlideClip(index)) : nullptr;
    if (!animation)
        return;
    animation->PlayFromStart();
    // The player may be gone when a frame of its scene still runs: the callback holds it weakly, and it answers
    // only for the slide it was bound for.
    std::weak_ptr<Nimbo::WidgetContainer> weak = LockSelf();
    animation->SetFrameCallback(kFinish, [weak, index] {
        auto player = std::dynamic_pointer_cast<TMenuCutscene>(weak.lock());
        if (player && player->m_slideIndex == index)
            player->OnSlideFinished();
    });
}

void TMenuCutscene::OnSlideFinished()
{
    if (m_slideIndex == m_slideCount - 1)
        Finish();
    else
        GotoSlide(m_slideIndex + 1);
}

void TMenuCutscene::Finish()
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (!manager)
        return;
    auto profiles = app->GetProfileManager();
    auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    // The profile is examined before SwitchTo, so the answer does not depend on what the switch
    // changes.
    const bool gameProfile = profile && profile->AsGameProfile();
    manager->SwitchTo(ID_NEXT);
    // After the closing cut-scene of the last stage of the game the credits open over the next screen.
    if (gameProfile && m_kind == kOutro && app->GetLevel() == 4 && app->GetStage() == 9)
        manager->ShowDialog(ID_CREDITS);
}

void TMenuCutscene::Report(const char* action) const
{
    Nimbo::ReportEvent("CUTSCENE", std::string("action=") + action);
}

void TMenuCutscene::JumpOrForward(const std::string& frameName, bool jumpButton)
{
    auto animation = FindFirstAnimation(SlideClip(m_slideIndex));
    if (animation) {
        // The start frame must be read before GotoNamedFrame moves the animation. From frame 30 to
        // a named frame at 90, the clips below have 60 frames to catch up.
        const int from = animation->GetFrame();
        const int count = animation->GetNamedFrameCount(frameName);
        // The jump runs the frame's command and callback: "finish" moves the show on from here.
        const int index = animation->GotoNamedFrame(frameName);
        const int to = animation->GetNamedFrameTime(frameName, index);
        // A missing frame, or one not ahead of the current position, falls through to the change
        // of slide below.
        if (count != -1 && index != -1 && to != -1 && to > from) {
            auto clip = animation->GetClip();
            // A frame number at the top of the range, from a clip before its first frame, is further than an int.
            const int frames = int(std::min<std::int64_t>(std::int64_t(to) - from, INT_MAX));
            // For a jump button the clip's own animation already stands on the named frame, so
            // only the clips under it are advanced.
            if (jumpButton) {
                const Nimbo::Clip::Children children = clip ? clip->GetChildren() : Nimbo::Clip::Children();
                for (const auto& child : children)
                    AdvanceClipTree(child, frames);
            } else {
                AdvanceClipTree(clip, frames);
            }
            return;
        }
    }
    // On the last slide a jump button ends the show. With no slides this holds too, since both
    // sides are -1.
    if (jumpButton && m_slideIndex == m_slideCount - 1)
        Finish();
    else
        GotoSlide(m_slideIndex + 1);
    Report("forward");
}

void TMenuCutscene::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    // Kept for the whole handler: finishing releases the player from the menus.
    auto keep = LockSelf();
    const std::string& name = button->GetName();
    // Matched as part of the name, so a layout may number its jump buttons, such as JumpButton2;
    // the other names must match exactly.
    if (name.find("JumpButton") != std::string::npos) {
        JumpOrForward(kNext, true);
    } else if (name == "NextButton") {
        JumpOrForward(kFinish, false);
    } else if (name == "PreviousButton") {
        GotoSlide(m_slideIndex - 1);
        Report("rewind");
    } else if (name == "PlayButton" || name == "SkipButton") {
        Finish();
        Report("skip");
    } else if (name == "ContinueButton") {
        Finish();
        Report("done");
    }
}

void TMenuCutscene::OnKey(int code)
{
    auto keep = LockSelf();
    // Code 32 is the space bar and 27 is Escape. On slide 2 of three, space asks for slide 3,
    // GotoSlide turns that into -1, and the show finishes.
    if (code == 32) {
        GotoSlide(m_slideIndex + 1);
        if (m_slideIndex == -1)
            Finish();
    } else if (code == 27) {
        Finish();
    }
}
