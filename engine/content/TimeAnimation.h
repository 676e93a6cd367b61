#pragma once
// Key-frame animation at 60 frames per second: timelines of key frames move, turn, scale, fade, show and hide
// the clips inside the animation's clip, swap their images and texts and drive their sounds; named frames carry
// commands (play, stop, gotos), repeating delays and callbacks that code binds by name.
//
// A timeline with the id X drives the clip X inside the clip "PIVOT_" + X, a child of the animation's clip: the
// pivot clip carries rotation, scale, opacity, visibility and the pivot point's position; X carries the image,
// text, text colour and sound.

#include "Renderer/Color.h"
#include "engine/content/ClipContent.h"
#include "engine/core/NimboVector2.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class Clip;
class Scene;
class XMLParser;
class XMLToken;
struct TKeyframeAttributes;

enum EKeyframeInterpolation
{
    kInterpolateLinear = 0,
    kInterpolateHold = 1,
    kInterpolateCatmullRom = 2
};

// What one applier of a key frame works with: the four keys around the frame, the frame itself, the pivot clip
// and the target clip.
struct KeyframeSegment
{
    const TKeyframeAttributes& prev;
    const TKeyframeAttributes& cur;
    const TKeyframeAttributes& next;
    const TKeyframeAttributes& next2;
    int frame;
    Clip& pivot;
    Clip& target;
};
using KeyframeApplier = void (*)(const KeyframeSegment& segment);

// The appliers of one key: one bit per kind of value present, numbered in the order the appliers run. A bit set
// rather than a list: a scene holds thousands of keys.
class KeyframeAppliers
{
public:
    void clear() { m_bits = 0; }
    void Add(int kind) { m_bits = static_cast<std::uint16_t>(m_bits | (1u << kind)); }
    std::size_t size() const { return static_cast<std::size_t>(__builtin_popcount(m_bits)); }
    bool empty() const { return m_bits == 0; }
    unsigned Bits() const { return m_bits; }

private:
    std::uint16_t m_bits = 0;
};

// One key of a timeline. Values are shared between copies of a key frame; an empty value is absent.
struct TKeyframeAttributes
{
    int time = -1;
    int interpolation = kInterpolateLinear;
    std::shared_ptr<bool> show;
    std::shared_ptr<NimboVector2> scale;
    std::shared_ptr<NimboVector2> position;
    std::shared_ptr<NimboVector2> pivot;
    std::shared_ptr<float> rotation;
    std::shared_ptr<float> opacity;
    std::shared_ptr<std::string> imagePath;
    std::shared_ptr<bool> state;
    std::shared_ptr<std::string> file;
    std::shared_ptr<float> volume;
    std::shared_ptr<std::string> text;
    std::shared_ptr<Color> textColor;
    // One per kind of value present, bound when the timeline joins an animation.
    KeyframeAppliers appliers;

    void BindAppliers();
};

struct TTimeline
{
    std::string id;
    // Times are expected to ascend.
    std::vector<TKeyframeAttributes> keys;
    // Set once a missing pivot or target clip has been logged, so a broken timeline logs once, not every frame.
    bool reportedMissingClips = false;
};

struct TNamedFrame
{
    enum ECommand
    {
        kNone,
        kPlay,
        kStop,
        kGoto,
        kGotoAndPlay,
        kGotoAndStop
    };

    std::string name;
    int time = -1;
    ECommand command = kNone;
    // The named frame the goto commands go to.
    std::string parameters;
    int delay = 0;
    // Frames left of the current delay; -1 until the frame first runs.
    int counter = -1;
    bool hasDelay = false;
    bool randomDelay = false;
};

// t runs from 0 at cur's time to 1 one frame before next's time; 0 when the keys are one frame apart and at the
// last key.
float KeyframeFraction(int frame, int curTime, int nextTime);
// Weights of the four points of a Catmull-Rom segment with tension 0.5.
void CatmullRomWeights(float t, float weights[4]);
// Hold, linear or Catmull-Rom between p1 and p2 by the modes of the two keys (cur and next).
float InterpolateScalar(float p0, float p1, float p2, float p3, float t, int curMode, int nextMode);
NimboVector2 InterpolatePoint(const NimboVector2& p0, const NimboVector2& p1, const NimboVector2& p2,
                              const NimboVector2& p3, float t, int curMode, int nextMode);

class TTimeAnimation : public TUpdatable
{
public:
    // 1/60 s as a 32-bit float.
    static constexpr float kFrameStep = 1.0f / 60.0f;
    // At most this many frames are stepped in one update; a longer update drops the surplus.
    static constexpr int kMaxStepsPerUpdate = 61;
    // Named frames whose commands go to each other run at most this deep within one step.
    static constexpr int kMaxChainedRuns = 16;

    TTimeAnimation() = default;
    TTimeAnimation(const TTimeAnimation& other);
    TTimeAnimation& operator=(const TTimeAnimation&) = delete;

    // A copy drives the clip that holds it, with its own frame.
    std::shared_ptr<TClipContent> Clone() const override;
    void Update(float seconds) override;

    void AdvanceFrames(int count);
    // Jumps to the frame and applies it in full; no named frame runs.
    void SetFrame(int frame);
    int GetFrame() const { return m_frame; }
    bool IsPlaying() const { return m_playing; }
    // These three act on the animations of the clips inside "PIVOT_" clips too.
    void Play();
    void Stop();
    // Frame 0 and playing; nothing is applied until the next step.
    void PlayFromStart();

    // Goes to the first frame of the name after the current frame (else its first); the index, or -1.
    int GotoNamedFrame(const std::string& name);
    void GotoNamedFrameIndex(const std::string& name, int index);
    bool HasNamedFrame(const std::string& name) const;
    int GetNamedFrameCount(const std::string& name) const;
    int GetNamedFrameTime(const std::string& name, int index) const;
    // False for a name without named frames; an empty function removes the name's callback.
    bool SetFrameCallback(const std::string& name, std::function<void()> callback);

    // The clip the animation drives: the one bound by SetClip, else the clip holding it.
    std::shared_ptr<Clip> GetClip() const;
    void SetClip(const std::shared_ptr<Clip>& clip) { m_clip = clip; }
    void SetJumpTo(const std::string& name) { m_jumpTo = name; }
    void AddTimeline(TTimeline timeline);
    void AddNamedFrame(TNamedFrame frame);
    // Applies the key frames of the current frame; with skipBetween only timelines with a key at exactly this
    // frame apply.
    void ApplyFrame(bool skipBetween);

    const std::vector<TTimeline>& GetTimelines() const { return m_timelines; }

private:
    // One frame step: apply, named frames, next frame.
    void Step(bool skipBetween);
    void ProcessNamedFrames();
    void RunNamedFrame(const std::string& name, int index);
    TNamedFrame* FindNamedFrame(const std::string& name, int index);
    void ForEachBelow(void (TTimeAnimation::*operation)());

    std::weak_ptr<Clip> m_clip;
    std::string m_jumpTo;
    std::map<std::string, std::vector<TNamedFrame>> m_namedFrames;
    std::map<std::string, std::function<void()>> m_callbacks;
    std::vector<TTimeline> m_timelines;
    bool m_playing = true;
    int m_frame = 0;
    float m_time = 0.0f;
    // How deep named frames are running inside each other right now.
    int m_runDepth = 0;
    // The chain is named in the log once: a loop met at every step would otherwise write a line a step.
    bool m_chainLogged = false;
};

// Reads a "Timelines" element (the token is its start) into the clip's animation: its "Timeline" elements with
// their key frames and its "NamedFrames". False, reading nothing, for any other token. When the clip holds no
// animation what is read is dropped. A "Timeline" without "Id" throws Scene::xSceneException.
bool ReadTimelines(XMLParser& parser, const XMLToken& token, Clip& clip);
// The pieces, for a start token of "Timeline", "KeyFrame" and "NamedFrames".
TTimeline ReadTimeline(XMLParser& parser, const XMLToken& token);
TKeyframeAttributes ReadKeyFrame(XMLParser& parser);
void ReadNamedFrames(XMLParser& parser, TTimeAnimation* animation);

} // namespace Nimbo
