// How a guest looks: the character action for its state, the mood variant of an animation clip by its hearts,
// showing and hiding those variants, freezing an animation and running a continuation when one has played.

#include "Game/HotelCustomer.h"

#include "Common/IGame.h"
#include "Common/Item.h"
#include "Common/Patience.h"
#include "Game/HotelRequest.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"

namespace {

int KindOf(const std::shared_ptr<THotelRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    return item ? item->GetKind() : -1;
}

// The first animating picture of the tree that is animating now.
std::shared_ptr<Nimbo::TImageExRenderable> AnimatingImage(const std::shared_ptr<Nimbo::Clip>& clip)
{
    const auto imageClip = Nimbo::FindImageClip(clip, true);
    if (!imageClip || !Nimbo::IsClipImageAnimating(imageClip))
        return {};
    return Nimbo::ClipContentAsImage(imageClip);
}

} // namespace

void THotelCustomer::SelectAnimationForState(ECustomerState s)
{
    const int kind = KindOf(currentRequest);
    switch (s) {
    case ARRIVAL:
        if (dragged) {
            SetAction(kPick, kNone);
            if (GetPreviousAction() != kPick)
                Nimbo::ForEachImageClip(GetAnimation(), [](const std::shared_ptr<Nimbo::Clip>& clip) {
                    Nimbo::RestartClipImageWithCallback(clip, {});
                });
        } else {
            SetAction(kIdle, kNone);
        }
        return;
    case CHECKED_OUT:
        SetAction(kJoy, kNone);
        return;
    case LOST:
        if (GetAction() != kNone)
            SetAction(kSorrow, kNone);
        return;
    case TO_ROOM:
        if (IsPaused() || IsWaitingForElevator() || IsInElevator()) {
            if (isHeadless && (kind == kRequestLuggage || kind == kRequestReception))
                SetAction(kSpecial, kNone);
            else
                SetAction(kIdle, kNone);
        } else {
            SetAction(kWalk, kNone);
        }
        return;
    case FLASHING:
        SetAction(kSpecial, kNone);
        return;
    case REQUEST:
        if (passersBy > 0 || kind == kRequestCat || kind == kRequestRocko || kind == kRequestYeti ||
            kind == kRequestIgorMess || (kind == kRequestLuggage && isHeadless)) {
            SetAction(kSpecial, kNone);
        } else if (kind == kRequestGranny) {
            SetAction(isVampire ? kSpecial : kSorrow, kNone);
            RewindAndPauseAnimation(GetAnimation());
        } else {
            SetAction(kIdle, kNone);
        }
        return;
    case OUTSIDE_ROOM:
        SetAction(kIdle, kNone);
        return;
    case IN_ROOM:
    default:
        SetAction(kNone, kNone);
        return;
    }
}

void THotelCustomer::SetDragged(bool value)
{
    if (value == dragged)
        return;
    dragged = value;
    // The mark only chooses between the reception's poses. Anywhere else the pose belongs to what the guest is
    // doing: choosing it again by state would hide a sleepwalker (and a hidden character stops walking) or
    // restart a frozen pose, merely because the pointer passed.
    if (GetState() == ARRIVAL)
        SelectAnimationForState(ARRIVAL);
}

std::string THotelCustomer::GetMoodName(int hearts)
{
    switch (hearts) {
    case 0:
    case 1:
    case 2:
        return "Angry";
    case 3:
    case 4:
        return "Irritated";
    case 5:
        return "Normal";
    default:
        return {};
    }
}

std::shared_ptr<Nimbo::Clip> THotelCustomer::FindMoodVariant(const std::shared_ptr<Nimbo::Clip>& clip, int hearts)
{
    std::string name;
    if (state == SPECIAL && KindOf(currentRequest) == kRequestSleepwalk) {
        name = "Sleepwalk";
    } else {
        int count = hearts;
        if (count < 0) {
            const auto meter = GetPatienceMeter();
            count = meter ? meter->GetIconCount() : -1;
        }
        name = GetMoodName(count);
    }
    if (!clip || name.empty())
        return clip;
    const auto variant = clip->FindChild(name);
    return variant ? variant : clip;
}

std::shared_ptr<Nimbo::Clip> THotelCustomer::ResolveAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return FindMoodVariant(clip, -1);
}

void THotelCustomer::ShowAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    const auto variant = FindMoodVariant(clip, -1);
    if (variant == clip) {
        TCustomer::ShowClip(clip);
        return;
    }
    // The variant itself is left out of the hiding: hidden and shown again it would count as changed on every frame.
    if (const auto parent = variant->GetParent())
        for (const auto& sibling : parent->GetChildren())
            if (sibling && sibling != variant)
                sibling->SetShown(false);
    TCustomer::ShowClip(variant);
}

void THotelCustomer::HideAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    const auto variant = FindMoodVariant(clip, -1);
    if (variant == clip) {
        TCustomer::HideClip(clip);
        return;
    }
    if (const auto parent = variant->GetParent())
        for (const auto& sibling : parent->GetChildren())
            if (sibling)
                sibling->SetShown(false);
    TCustomer::HideClip(variant);
}

void THotelCustomer::RewindAndPauseAnimation(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (AnimatingImage(clip))
        Nimbo::RestartClipImages(clip, true);
}

void THotelCustomer::PlayAnimationThen(const std::shared_ptr<Nimbo::Clip>& clip, const Callback& continuation)
{
    const auto image = AnimatingImage(clip);
    if (image) {
        const std::weak_ptr<Nimbo::TImageExRenderable> weakImage = image;
        Nimbo::RestartClipImages(clip, false);
        image->SetEndCallback([weakImage, continuation] { OnAnimationEnded(weakImage, continuation); });
        return;
    }
    // Without a picture that ends, the continuation comes 1.5 s later. It runs from the level's own timed commands
    // and not from the guest's one-shot patience timer, which another step (a check-out or a leaving continuation
    // waiting there) may hold: displacing that one would leave the guest on the level for good.
    RunLater(1.5f, continuation);
}

void THotelCustomer::OnAnimationEnded(const std::weak_ptr<Nimbo::TImageExRenderable>& image,
                                      const Callback& continuation)
{
    // The arguments live in the callback being cleared: keep a copy of what runs.
    const Callback next = continuation;
    if (const auto picture = image.lock())
        picture->SetEndCallback(nullptr);
    if (next)
        next();
}

void THotelCustomer::RunLater(float seconds, const Callback& continuation)
{
    if (!continuation)
        return;
    const auto game = GetGame();
    const auto commands = game ? game->GetCommandList() : nullptr;
    if (!commands) {
        // No level to wait in: the patience timer is the only clock left.
        SetPatience(seconds, continuation);
        return;
    }
    std::weak_ptr<THotelCustomer> weak = GetSelf();
    commands->Add(
        [weak, continuation] {
            if (weak.lock())
                continuation();
        },
        0.0f, seconds);
}
