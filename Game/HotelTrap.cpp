/*
 * Runs a trap's life as a chain of phases, where the visible phase clip is itself most of the
 * state and a few flags hold the rest. Deploy shows "Start", whose end leads to UpdateVisual; that
 * method picks "Run" or "Pick" and is called again at each end of "Run" or hover change. Remove on
 * a shown trap only marks the removal, and the next UpdateVisual, or a call of Stop, turns to
 * "Stop". When that ends, the clips are hidden and the trap counts as finished. Init must succeed
 * before the rest is of use, which Create ensures.
 */
#include "Game/HotelTrap.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Game/HotelPointer.h"
#include "Renderer/Image.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Graph.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/ui/ImageHitMap.h"

#include <atomic>
#include <string>

namespace {

// Numbers the trap clips "Trap1", "Trap2" and so on across all levels; it is never set back, so
// traps on the same floor get different names.
std::atomic<unsigned> gTrapSerial{0};

// The picture that plays a phase: the phase clip's own when it animates, else the first animating one inside it.
std::shared_ptr<Nimbo::Clip> PhasePicture(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip || Nimbo::IsClipImageAnimating(clip))
        return clip;
    // A null or already animating clip was returned above; if nothing inside is found either, the
    // clip itself is used.
    const auto inside = Nimbo::FindImageClip(clip, true);
    return inside ? inside : clip;
}

void Show(const std::shared_ptr<Nimbo::Clip>& clip, bool shown)
{
    if (clip)
        clip->SetShown(shown);
}

// A missing clip counts as hidden, so the optional "Pick" needs no special case in the phase
// tests.
bool Visible(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return clip && clip->IsVisible();
}

} // namespace

std::shared_ptr<THotelTrap> THotelTrap::Create(const std::shared_ptr<IGame>& game, const Node& node,
                                               const std::shared_ptr<Nimbo::Clip>& templateClip)
{
    auto trap = std::make_shared<THotelTrap>();
    trap->mSelf = trap;
    // If Init fails, the only strong pointer is dropped here and the destructor takes out whatever
    // clip had been added.
    if (!trap->Init(trap, game, node, templateClip))
        return {};
    return trap;
}

THotelTrap::~THotelTrap()
{
    // The floor's clip holds its child as well, so letting go of our pointer alone would leave the
    // trap in the scene. The pointer is null when Init gave up early.
    if (mTrapClip)
        if (const auto parent = mTrapClip->GetParent())
            parent->RemoveChild(mTrapClip);
}

bool THotelTrap::Init(const std::shared_ptr<THotelTrap>& self, const std::shared_ptr<IGame>& game, const Node& node,
                      const std::shared_ptr<Nimbo::Clip>& templateClip)
{
    mSelf = self;
    mGame = game;
    // Seven characters are needed for the cut below: "Floor03" and anything after it gives the
    // clip name "Floor03Trap".
    if (!node || node->name.size() < 7 || node->name.compare(0, 5, "Floor") != 0) {
        NIMBO_LOG(Nimbo::LogWarning, "no trap at node %s: its name does not begin with Floor and two digits",
                  node ? node->name.c_str() : "(none)");
        return false;
    }
    const std::string floorTrap = node->name.substr(0, 7) + "Trap";
    const auto screen = game ? game->GetGameScreen() : nullptr;
    const auto scene = screen ? screen->GetScene() : nullptr;
    const auto root = scene ? scene->GetRoot() : nullptr;
    const auto parent = root ? root->FindChild(floorTrap) : nullptr;
    if (!parent) {
        NIMBO_LOG(Nimbo::LogWarning, "no trap at node %s: the level has no clip %s", node->name.c_str(),
                  floorTrap.c_str());
        return false;
    }
    const auto start = templateClip ? templateClip->FindChild("Start") : nullptr;
    const auto stop = templateClip ? templateClip->FindChild("Stop") : nullptr;
    const auto run = templateClip ? templateClip->FindChild("Run") : nullptr;
    const auto pick = templateClip ? templateClip->FindChild("Pick") : nullptr;
    // Checked before the trap's clip is created, so a poor template leaves nothing behind in the
    // scene. "Pick" may be missing; UpdateVisual then stays with "Run".
    if (!start || !stop || !run) {
        NIMBO_LOG(Nimbo::LogWarning, "no trap at node %s: the trap template %s lacks Start, Stop or Run",
                  node->name.c_str(), templateClip ? templateClip->GetName().c_str() : "(none)");
        return false;
    }
    mTrapClip = parent->CreateChild(nullptr, "Trap" + std::to_string(++gTrapSerial));
    if (!mTrapClip)
        return false;
    mStartClip = mTrapClip->AddCopyOf(start);
    mStopClip = mTrapClip->AddCopyOf(stop);
    mRunClip = mTrapClip->AddCopyOf(run);
    if (pick)
        mPickClip = mTrapClip->AddCopyOf(pick);
    mTrapClip->SetWorldPosition(node->x, node->y);
    // The copies must start hidden: a visible one would make IsAnimating true, and Deploy would
    // report at once instead of playing "Start".
    for (const auto& clip : {mStartClip, mStopClip, mRunClip, mPickClip})
        Show(clip, false);
    mNode = node;
    mPendingRemoval = mFinished = mHovered = mTargeted = mDisarmed = false;
    mHitMap = RectangleHitMap(mRunClip);
    return true;
}

std::shared_ptr<Nimbo::cImageHitMap> THotelTrap::RectangleHitMap(const std::shared_ptr<Nimbo::Clip>& run)
{
    auto map = Nimbo::CreateClipHitMap(run);
    if (!map || map->GetWidth() <= 0.0f || map->GetHeight() <= 0.0f) {
        // A picture whose pixels cannot be read back still has its size, and the rectangle needs no more: one
        // cell covering a cel of the picture.
        const auto content = Nimbo::ClipContentAsImage(Nimbo::FindImageClip(run, false));
        const auto image = content ? content->LockImage() : nullptr;
        const float width = image ? image->GetCelWidth() : 0.0f;
        const float height = image ? image->GetCelHeight() : 0.0f;
        if (width > 0.0f && height > 0.0f) {
            const std::uint8_t opaque = 0xFF;
            map = std::make_shared<Nimbo::cImageHitMap>();
            map->Build(&opaque, width, height, 1, 1, 1, 1);
        }
    }
    // The whole rectangle answers, see-through parts included. The map can still be null or
    // without a size here, and HitTest tries again in both cases.
    if (map)
        map->SetPerPixel(false);
    return map;
}

bool THotelTrap::IsAnimating() const
{
    return Visible(mStartClip) || Visible(mRunClip) || Visible(mStopClip) || Visible(mPickClip);
}

bool THotelTrap::IsRunning() const
{
    return Visible(mRunClip) || Visible(mPickClip);
}

void THotelTrap::RestartWith(const std::shared_ptr<Nimbo::Clip>& clip, void (THotelTrap::*then)())
{
    // The picture is the trap's own (the trap holds the clip), so it holds the trap weakly: a strong hold would
    // keep the trap and its clips alive for good once the level goes mid-phase. The level keeps each trap until
    // its "Stop" has ended, so a trap it still plays finishes its phases.
    std::weak_ptr<THotelTrap> weak = mSelf;
    Nimbo::RestartClipImageWithCallback(PhasePicture(clip), [weak, then] {
        // The locked pointer also keeps the trap alive through the call, even if a callback run
        // inside it drops the level's last hold.
        if (const auto self = weak.lock())
            ((*self).*then)();
    });
}

void THotelTrap::Deploy(const Callback& callback)
{
    if (IsAnimating()) {
        if (callback)
            callback();
        return;
    }
    Show(mStartClip, true);
    mPendingRemoval = false;
    // Queued before the animation is restarted, so it is already in the list whenever the end is
    // reported.
    if (callback)
        mOnDeployed.push_back(callback);
    RestartWith(mStartClip, &THotelTrap::OnStartEnded);
}

void THotelTrap::OnStartEnded()
{
    mDisarmed = false;
    // Runs while "Start" is still visible, so a Remove made from one of these callbacks counts as
    // pending and the UpdateVisual below goes straight to "Stop".
    RunList(mOnDeployed);
    UpdateVisual();
}

void THotelTrap::UpdateVisual()
{
    // Once "Stop" plays, nothing changes the trap's look any more.
    if (mFinished || Visible(mStopClip))
        return;
    Show(mStartClip, false);
    // Drops the end callback of the picture being replaced; otherwise its late report would call
    // this method again beside the new one.
    Nimbo::ClearClipImageCallbacks(mRunClip);
    Nimbo::ClearClipImageCallbacks(mPickClip);

    // "Pick" needs all three: the clip, the pointer over the trap and no one sent to it. A hovered
    // trap that becomes targeted goes back to "Run" at the next choice.
    const auto current = (mPickClip && mHovered && !mTargeted) ? mPickClip : mRunClip;
    Show(mRunClip, false);
    Show(mPickClip, false);
    Show(current, true);

    if (mPendingRemoval) {
        Show(current, false);
        // Shown before the removal callbacks run: should one of them lead back into this method,
        // the test at the top ends it. The trap already answers as disarmed to them.
        Show(mStopClip, true);
        Show(mPickClip, false);
        mDisarmed = true;
        RunList(mOnRemoved);
        RestartWith(mStopClip, &THotelTrap::OnStopEnded);
        return;
    }
    const auto picture = PhasePicture(current);
    if (Nimbo::IsClipImageAnimating(picture)) {
        // "Run" reports its end and so comes back here each cycle. An animating "Pick" is
        // restarted without a callback and is left only through a hover change.
        if (current == mRunClip)
            RestartWith(current, &THotelTrap::UpdateVisual);
        else
            Nimbo::RestartClipImage(picture);
        return;
    }
    // A still "Run" picture: the phase is looked at again at the next step of the level's timed commands.
    const auto game = mGame.lock();
    const auto commands = game ? game->GetCommandList() : nullptr;
    if (!commands)
        return;
    std::weak_ptr<THotelTrap> weak = mSelf;
    commands->Add(
        [weak] {
            if (const auto trap = weak.lock())
                trap->UpdateVisual();
        },
        0.0f, 0.0f);
}

void THotelTrap::UpdateHover(float /*dt*/)
{
    if (!IsAnimating())
        return;
    // With an animating "Pick" no cycle end would notice the pending removal, so the hover is
    // dropped and the phase chosen again, which turns to "Stop". That is why IsRunning is asked
    // once more below.
    if (IsRunning() && mHovered && mPendingRemoval) {
        mHovered = false;
        UpdateVisual();
    }
    if (!IsRunning())
        return;
    int x = 0;
    int y = 0;
    if (!HotelPointer::Position(x, y))
        return;
    const bool hovered = HitTest(x, y) && !mTargeted;
    // Only a change chooses the phase again: UpdateVisual restarts the picture, and doing that
    // every frame would hold it at its beginning.
    if (hovered != mHovered) {
        mHovered = hovered;
        UpdateVisual();
    }
}

void THotelTrap::Remove(const Callback& onRemoved, const Callback& onStopped)
{
    if (!IsAnimating()) {
        if (onRemoved)
            onRemoved();
        if (onStopped)
            onStopped();
        return;
    }
    mPendingRemoval = true;
    if (onStopped) {
        if (onRemoved)
            mOnRemoved.push_back(onRemoved);
        mOnStopped.push_back(onStopped);
    }
}

void THotelTrap::Stop()
{
    if (!mPendingRemoval || mTargeted)
        return;
    Show(mRunClip, false);
    Show(mPickClip, false);
    Show(mStopClip, true);
    RestartWith(mStopClip, &THotelTrap::OnStopEnded);
}

void THotelTrap::OnStopEnded()
{
    // A further end report after the first changes nothing and runs no callbacks.
    if (mFinished)
        return;
    Show(mTrapClip, false);
    Show(mStopClip, false);
    // IsFinished still answers false inside these callbacks, since the flag is set after them.
    RunList(mOnStopped);
    mFinished = true;
}

bool THotelTrap::HitTest(int x, int y) const
{
    // A map made before the picture had its size is made again.
    if (mRunClip && (!mHitMap || mHitMap->GetWidth() <= 0.0f || mHitMap->GetHeight() <= 0.0f))
        if (auto map = RectangleHitMap(mRunClip))
            mHitMap = std::move(map);
    if (!mTrapClip || !mHitMap)
        return false;
    const Nimbo::NimboVector2 p = mTrapClip->GetWorldPosition();
    const int localX = x - static_cast<int>(p.x);
    const int localY = y - static_cast<int>(p.y);
    const int w = static_cast<int>(mHitMap->GetWidth());
    const int h = static_cast<int>(mHitMap->GetHeight());
    // Moves the point from the trap's origin to the map's top left corner. With the trap at (300,
    // 400) and a map of 60 by 40, the point (310, 380) is (10, -20) from the origin and lands at
    // (40, 20), in the map; (270, 360) gives its corner (0, 0).
    return mHitMap->HitTest(static_cast<float>(localX + w / 2), static_cast<float>(localY + h));
}

void THotelTrap::AddRemovedCallback(const Callback& callback)
{
    if (callback)
        mOnRemoved.push_back(callback);
}

void THotelTrap::AddStoppedCallback(const Callback& callback)
{
    if (callback)
        mOnStopped.push_back(callback);
}

void THotelTrap::RunList(std::vector<Callback>& list)
{
    std::vector<Callback> running;
    // The list is emptied before the first call, because a callback may add to it or run it again,
    // and growing a vector during the loop over it would break the loop.
    running.swap(list);
    for (const auto& callback : running)
        if (callback)
            callback();
}
