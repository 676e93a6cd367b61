/*
 * Runs an intruder's visits as a cycle of timed steps driven by Update. When the wait runs out,
 * mTarget decides the step: empty means come in and walk to a trap node, set means put up the trap
 * there. The trap's stopped callback then calls Leave, which clears the target and so opens the
 * next cycle. mBusy halts the countdown while a trap stands or the huckster is held.
 */
#include "Game/HotelHuckster.h"

#include "Common/GameBase.h"
#include "Common/GameRandom.h"
#include "Game/Hotel.h"
#include "Game/HotelTrap.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

std::shared_ptr<THotelHucksterIntruder> THotelHucksterIntruder::Create(const std::shared_ptr<IGame>& game,
                                                                       const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto huckster = std::make_shared<THotelHucksterIntruder>();
    huckster->mSelf = huckster;
    if (!huckster->InitFromClip(huckster, game, clip))
        return {};
    return huckster;
}

bool THotelHucksterIntruder::InitFromClip(const std::shared_ptr<THotelHucksterIntruder>& self,
                                          const std::shared_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip)
{
    mSelf = self;
    if (!THotelIntruder::Init(self, game, clip, nullptr))
        return false;
    if (!std::dynamic_pointer_cast<THotelHucksterIntruderConfig>(GetConfig())) {
        NIMBO_LOG(Nimbo::LogWarning, "intruder %s left out: its record is not a huckster's", clip->GetName().c_str());
        return false;
    }
    mWait = RandomWait();
    mBusy = false;
    mTargeted = false;
    return true;
}

void THotelHucksterIntruder::Update(float dt, float timeLeft)
{
    TCharacter::Update(dt);
    // Walking time does not count, so the deploy time starts on arrival at the trap node. A wait
    // of 0.5 with frames of 0.2 falls due on the third frame, at -0.1.
    if (!IsWalking() && !mBusy)
        mWait -= dt;
    if (mBusy || IsWalking() || mWait >= 0.0f || !GetClip())
        return;
    // Drawn before the step is known: it is the delay before another try when a node is lacking,
    // and after a trap it is kept for the next visit. A visit that begins replaces it below.
    mWait = RandomWait();
    if (mTarget) {
        SetUpTrap();
        return;
    }
    // Comes after the target check, so a huckster already at its trap node still sets the trap
    // with 8 seconds left. Without a target Leave returns early and does not clear mBusy, so no
    // visit follows.
    if (timeLeft <= kLastVisitTime) {
        mBusy = true;
        return;
    }
    const Node entrance = ChooseEntrance();
    const Node trapNode = ChooseTrapNode(entrance);
    if (!entrance || !trapNode)
        return;
    PlaceAtNode(entrance);
    WalkTo(trapNode, nullptr);
    mTarget = trapNode;
    const auto record = GetIntruderConfig();
    mWait = record ? record->GetTrapDeployTime() : 3.0f;
}

void THotelHucksterIntruder::SetUpTrap()
{
    const auto record = GetIntruderConfig();
    const std::string templateName = record ? record->GetTrap() : std::string();
    const auto scene = GetLevelScene();
    const auto templateClip = scene && !templateName.empty() ? scene->FindClip("_library." + templateName) : nullptr;
    const auto hotel = std::dynamic_pointer_cast<THotel>(GetGame());
    const auto trap = hotel ? THotelTrap::Create(hotel, mTarget, templateClip) : nullptr;
    if (!trap) {
        // Nothing to set: it goes as it came.
        NIMBO_LOG(Nimbo::LogWarning, "%s sets no trap at %s (trap template \"%s\"): it leaves",
                  GetClip()->GetName().c_str(), mTarget ? mTarget->name.c_str() : "(none)", templateName.c_str());
        Leave();
        return;
    }
    hotel->AddHucksterTrap(trap);
    mBusy = true;
    // Weak, so the callback does not keep the huckster alive; if it is gone when the trap stops,
    // nothing happens.
    std::weak_ptr<THotelHucksterIntruder> weak = mSelf;
    trap->AddStoppedCallback([weak] {
        if (const auto huckster = weak.lock())
            huckster->Leave();
    });
    GetClip()->SetShown(false);
    mTrap = trap;
}

void THotelHucksterIntruder::Leave()
{
    if (!mTarget || IsWalking())
        return;
    if (const auto clip = GetClip())
        clip->SetShown(true);
    WalkTo(ChooseEntrance(), nullptr);
    mTarget.reset();
    mBusy = false;
}

void THotelHucksterIntruder::SetTargeted(bool targeted)
{
    // Set before OnHoverChanged, which reads it to drop the hover mark.
    mTargeted = targeted;
    if (const auto trap = mTrap.lock())
        trap->SetTargeted(targeted);
    OnHoverChanged();
}

void THotelHucksterIntruder::OnHoverChanged()
{
    if (mTargeted && mHovered)
        SetHovered(false);
}

THotelHucksterIntruder::Node THotelHucksterIntruder::ChooseEntrance() const
{
    std::vector<Node> entrances;
    for (const auto& node : FindNodesById("Entrance"))
        if (node && node->name.compare(0, 7, "Floor00") == 0)
            entrances.push_back(node);
    if (entrances.empty())
        return {};
    return entrances[static_cast<size_t>(Murkwell::GameRandIndex(static_cast<int>(entrances.size())))];
}

THotelHucksterIntruder::Node THotelHucksterIntruder::ChooseTrapNode(const Node& excluded) const
{
    const auto candidates = FindNodesById("Trap");
    if (candidates.empty())
        return {};
    const size_t count = candidates.size();
    size_t i = static_cast<size_t>(Murkwell::GameRandIndex(static_cast<int>(count)));
    // Steps to the next node, wrapping round: of three, an excluded index 2 gives 0. A lone node
    // is returned even when excluded.
    if (candidates[i] == excluded && count > 1)
        i = (i + 1) % count;
    return candidates[i];
}
