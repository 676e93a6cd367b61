#pragma once
// A trap that the huckster sets on a floor of the hotel. It is drawn from a library template with the animations
// "Start" (setting it up), "Run" (the armed loop), "Pick" (optional: shown instead of "Run" while the pointer is over
// a trap that can be picked) and "Stop" (taking it down). The trap only plays these phases, answers hit tests and
// reports the phase changes through its callback lists; the level and the huckster decide what they mean. Main
// thread only.

#include <functional>
#include <memory>
#include <vector>

class IGame;
namespace Nimbo {
class Clip;
class cImageHitMap;
struct TGraphNode;
} // namespace Nimbo

class THotelTrap
{
public:
    using Callback = std::function<void()>;
    using Node = std::shared_ptr<Nimbo::TGraphNode>;

    // Empty when the node's name does not begin with "Floor" and two characters, the scene has no clip
    // "Floor" + NN + "Trap" under its root, or the template lacks "Start", "Stop" or "Run".
    static std::shared_ptr<THotelTrap> Create(const std::shared_ptr<IGame>& game, const Node& node,
                                              const std::shared_ptr<Nimbo::Clip>& templateClip);

    THotelTrap() = default;
    THotelTrap(const THotelTrap&) = delete;
    THotelTrap& operator=(const THotelTrap&) = delete;
    // Takes the trap's clip out of the floor's trap clip.
    virtual ~THotelTrap();
    // Switches a pending removal to "Stop" at once, unless Igor is on his way to the trap.
    virtual void Stop();
    virtual bool Init(const std::shared_ptr<THotelTrap>& self, const std::shared_ptr<IGame>& game, const Node& node,
                      const std::shared_ptr<Nimbo::Clip>& templateClip);

    // Plays "Start"; the callback runs when it has ended (at once when the trap is already shown).
    void Deploy(const Callback& callback);
    // The removal: "Stop" follows at the next phase change. A trap that is not shown runs both callbacks at once.
    void Remove(const Callback& onRemoved, const Callback& onStopped);
    // Once a playing frame: follows the pointer for the "Pick" look. The frame time is not used.
    void UpdateHover(float dt);
    // A point in virtual-screen coordinates; the trap clip's origin is the bottom centre of the "Run" picture.
    bool HitTest(int x, int y) const;

    // Shown: any of the phase clips is visible. Running: "Run" or "Pick" is.
    bool IsAnimating() const;
    bool IsRunning() const;
    bool IsTargeted() const { return mTargeted; }
    void SetTargeted(bool targeted) { mTargeted = targeted; }
    bool IsDisarmed() const { return mDisarmed; }
    bool IsFinished() const { return mFinished; }
    bool IsRemovalPending() const { return mPendingRemoval; }
    bool IsHovered() const { return mHovered; }
    const Node& GetNode() const { return mNode; }
    const std::shared_ptr<Nimbo::cImageHitMap>& GetHitMap() const { return mHitMap; }
    // Empty callbacks are ignored.
    void AddRemovedCallback(const Callback& callback);
    void AddStoppedCallback(const Callback& callback);

    const std::shared_ptr<Nimbo::Clip>& GetTrapClip() const { return mTrapClip; }
    const std::shared_ptr<Nimbo::Clip>& GetStartClip() const { return mStartClip; }
    const std::shared_ptr<Nimbo::Clip>& GetRunClip() const { return mRunClip; }
    const std::shared_ptr<Nimbo::Clip>& GetStopClip() const { return mStopClip; }
    const std::shared_ptr<Nimbo::Clip>& GetPickClip() const { return mPickClip; }

private:
    void OnStartEnded();
    void OnStopEnded();
    // The phase choice: at the end of "Start", at the end of each "Run" cycle and on every hover change.
    void UpdateVisual();
    // Each callback once, in the order added; callbacks added meanwhile wait for the next run.
    static void RunList(std::vector<Callback>& list);
    // Restarts the picture of a phase clip with an end callback that holds the trap weakly.
    void RestartWith(const std::shared_ptr<Nimbo::Clip>& clip, void (THotelTrap::*then)());

    std::weak_ptr<THotelTrap> mSelf;
    std::weak_ptr<IGame> mGame;
    std::shared_ptr<Nimbo::Clip> mTrapClip;
    std::shared_ptr<Nimbo::Clip> mStartClip;
    std::shared_ptr<Nimbo::Clip> mStopClip;
    std::shared_ptr<Nimbo::Clip> mRunClip;
    std::shared_ptr<Nimbo::Clip> mPickClip;
    Node mNode;
    bool mPendingRemoval = false;
    bool mFinished = false;
    bool mHovered = false;
    bool mTargeted = false;
    bool mDisarmed = false;
    std::vector<Callback> mOnDeployed;
    std::vector<Callback> mOnRemoved;
    std::vector<Callback> mOnStopped;
    // The "Run" picture's rectangle (no per-pixel test); empty when the clip has no picture with a size.
    static std::shared_ptr<Nimbo::cImageHitMap> RectangleHitMap(const std::shared_ptr<Nimbo::Clip>& run);
    // Made again by the hit test while the picture has no size yet.
    mutable std::shared_ptr<Nimbo::cImageHitMap> mHitMap;
};
