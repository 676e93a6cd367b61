// The hotel level's floating point texts and moving effects: every score change shows as a text where it happened,
// some events send a copy of a library clip flying across the screen, and a checked-out room's stars fly to the
// star counter.

#include "Game/HotelImpl.h"

#include "Common/PointEffect.h"
#include "Game/HotelGame.h"
#include "Game/HotelPointEffect.h"
#include "Game/HotelRoom.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"

#include <string>

namespace {

// Grows by one for every moving effect made while the program runs; never reset.
std::int32_t gMovingEffects = 0;

// Star number i starts at 0.25 * i, so three stars start at 0, 0.25 and 0.5 and, with flights of
// length 1, arrive at 1, 1.25 and 1.5.
constexpr float kStarFlightDelay = 0.25f;
constexpr float kStarFlightTime = 1.0f;

} // namespace

// In world coordinates, since the flight compares it with the clip's world position.
const Nimbo::NimboVector2 THotelImpl::kStarCounterPosition(730.0f, 718.0f);

std::int32_t THotelImpl::GetMovingEffectCount()
{
    return gMovingEffects;
}

// The zoom flag picks template and mode together. The effect is shared between mEffects and the
// caller; when creation fails nothing is registered and the caller gets null.
std::shared_ptr<TPointEffect> THotelImpl::ShowPointEffect(float x, float y, bool zoom)
{
    auto effect = THotelPointEffect::Create(mSelf.lock(), x, y, zoom ? "LargeZoomPointEffect" : "LargePointEffect",
                                            zoom ? 1 : 0);
    if (effect)
        mEffects.push_back(effect);
    return effect;
}

std::shared_ptr<TPointEffect> THotelImpl::CreatePointEffectAt(float x, float y)
{
    auto effect = THotelPointEffect::Create(mSelf.lock(), x, y, "PointEffect", 0);
    if (effect)
        mEffects.push_back(effect);
    return effect;
}

std::shared_ptr<TPointEffect> THotelImpl::CreatePointEffectAt(const Nimbo::NimboVector2& position)
{
    return CreatePointEffectAt(position.x, position.y);
}

// Without a room or a particle clip there is no place to show the text, so null is returned and
// nothing is registered.
std::shared_ptr<TPointEffect> THotelImpl::CreatePointEffectAtRoom(const std::shared_ptr<THotelRoom>& room)
{
    const auto clip = room ? room->GetParticleClip() : nullptr;
    if (!clip)
        return {};
    return CreatePointEffectAt(clip->GetWorldPosition());
}

// Adds a hidden copy of the library clip to the "MovableEffects" layer and queues its whole life
// as timed commands. With delay 0.5 and duration 1 it is shown, its particles restarted and its
// flight begun at 0.5, it is hidden at 1.5 and removed at 2 (2 * 0.5 + 1). If the scene, the
// source, the layer or the command manager is missing, nothing is queued.
void THotelImpl::MoveEffect(const std::string& name, const Nimbo::NimboVector2& from, const Nimbo::NimboVector2& to,
                            float delay, float duration)
{
    const auto scene = GetScene();
    const auto source = scene ? scene->FindClip("_library." + name) : nullptr;
    if (!source || !mCommands)
        return;
    const auto layer = scene->GetRoot() ? scene->GetRoot()->FindChild("MovableEffects") : nullptr;
    if (!layer)
        return;
    const auto copy = layer->AddCopyOf(source);
    if (!copy)
        return;
    // The running number keeps the copies' names apart; the particle restart below addresses the
    // copy by its full path.
    copy->SetName("MovableEffect" + std::to_string(gMovingEffects));
    ++gMovingEffects;
    // Out of sight until its flight starts.
    copy->SetShown(false);

    // The queued commands hold weak pointers only, so they neither keep the level, the screen or
    // the copy alive nor act on one that has gone.
    std::weak_ptr<THotel> weakLevel = mSelf;
    std::weak_ptr<Nimbo::Clip> weakCopy = copy;
    mCommands->Add(
        [weakCopy] {
            if (const auto clip = weakCopy.lock())
                clip->SetShown(true);
        },
        0.0f, delay);
    std::weak_ptr<THotelGame> weakScreen = mGameScreen;
    mCommands->Add(
        [weakScreen, weakCopy] {
            const auto screen = weakScreen.lock();
            const auto clip = weakCopy.lock();
            if (screen && clip)
                screen->RestartClipParticles(clip->GetFullPath());
        },
        0.0f, delay);
    mCommands->Add(
        [weakLevel, weakCopy, from, to, duration] {
            const auto level = weakLevel.lock();
            const auto clip = weakCopy.lock();
            if (level && clip)
                static_cast<THotelImpl*>(level.get())->StartClipMove(clip, from, to, duration);
        },
        0.0f, delay);
    mCommands->Add(
        [weakCopy] {
            if (const auto clip = weakCopy.lock())
                clip->SetShown(false);
        },
        0.0f, delay + duration);
    // The spent copy leaves the layer, so that a long shift does not pile up empty clips.
    mCommands->Add(
        [weakCopy] {
            const auto clip = weakCopy.lock();
            if (!clip)
                return;
            // The local shared pointer keeps the clip alive until this command ends, even after
            // its parent has let go of it.
            clip->RemoveAllChildren();
            if (const auto parent = clip->GetParent())
                parent->RemoveChild(clip);
        },
        0.0f, 2.0f * delay + duration);
}

void THotelImpl::StartClipMove(const std::shared_ptr<Nimbo::Clip>& clip, const Nimbo::NimboVector2& from,
                               const Nimbo::NimboVector2& to, float duration)
{
    if (!clip)
        return;
    // Must precede the delta below, which is measured from the clip's current world position.
    clip->SetWorldPosition(from.x, from.y);
    // A flight without time arrives at once.
    if (!(duration > 0.0f) || !mCommands) {
        // Also the way out without a command manager, as nothing would then tick the move.
        clip->SetWorldPosition(to.x, to.y);
        return;
    }
    auto move = std::make_shared<TClipMove>();
    move->mDelta = to - clip->GetWorldPosition();
    move->mClip = clip;
    move->mTarget = to;
    move->mDuration = duration;
    // The command shares ownership of the move, which therefore lives as long as the command does.
    mCommands->AddTicking([move](float dt) { move->Update(dt); }, duration, 0.0f);
}

// Moves by the share of the whole way that dt is of the duration: with a delta of (400, 400) and
// duration 1, a dt of 0.1 moves the clip by (40, 40). The steps are relative, so the clip covers
// the full way when the ticks add up to the duration.
void THotelImpl::TClipMove::Update(float dt)
{
    if (!mClip)
        return;
    // Keeps the division below from a zero duration.
    if (!(mDuration > 0.0f)) {
        mClip->SetWorldPosition(mTarget.x, mTarget.y);
        return;
    }
    const Nimbo::NimboVector2 step = (dt / mDuration) * mDelta;
    mClip->MoveBy(step.x, step.y);
}

void THotelImpl::CollectStarEffect(const std::shared_ptr<THotelRoom>& room)
{
    if (!room)
        return;
    const auto stars = room->GetVisibleStars();
    for (size_t i = 0; i < stars.size(); ++i) {
        // A skipped entry still uses up its index, so the stars after it keep their delays.
        if (!stars[i])
            continue;
        MoveEffect("CollectStarEffect", stars[i]->GetWorldPosition(), kStarCounterPosition,
                   kStarFlightDelay * static_cast<float>(i), kStarFlightTime);
    }
}
