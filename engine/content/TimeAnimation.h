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
#include "engine/content/LoadArena.h"
#include "engine/core/NimboVector2.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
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

// The values one key frame may hold; the key marks which of them it holds. Texts are rare: they live apart and
// are made only for a key that has one.
struct TKeyframeValues
{
    struct Texts
    {
        std::string imagePath;
        std::string file;
        std::string text;
    };

    NimboVector2 scale;
    NimboVector2 position;
    NimboVector2 pivot;
    float rotation = 0.0f;
    float opacity = 0.0f;
    float volume = 0.0f;
    Color textColor;
    bool show = false;
    bool state = false;
    std::shared_ptr<const Texts> texts;
};

// One key of a timeline: its time, its interpolation and the values it holds, each present or absent. The values
// live in the key itself, so that the keys of a timeline and their values are one array, with no count to raise
// for each of the thousands of keys a scene holds. Only the rare texts are shared between copies of a key.
struct TKeyframeAttributes
{
    // One bit per value a key can hold.
    enum Value : std::uint16_t
    {
        kShow = 1 << 0,
        kScale = 1 << 1,
        kPosition = 1 << 2,
        kPivot = 1 << 3,
        kRotation = 1 << 4,
        kOpacity = 1 << 5,
        kImagePath = 1 << 6,
        kState = 1 << 7,
        kFile = 1 << 8,
        kVolume = 1 << 9,
        kText = 1 << 10,
        kTextColor = 1 << 11
    };

    int time = -1;
    int interpolation = kInterpolateLinear;
    // One per kind of value present, bound when the timeline joins an animation.
    KeyframeAppliers appliers;
    // The values present.
    std::uint16_t present = 0;
    TKeyframeValues values;

    bool Has(Value value) const { return (present & value) != 0; }
    // Each value, or none when the key does not hold it.
    const bool* Show() const { return Has(kShow) ? &values.show : nullptr; }
    const NimboVector2* Scale() const { return Has(kScale) ? &values.scale : nullptr; }
    const NimboVector2* Position() const { return Has(kPosition) ? &values.position : nullptr; }
    const NimboVector2* Pivot() const { return Has(kPivot) ? &values.pivot : nullptr; }
    const float* Rotation() const { return Has(kRotation) ? &values.rotation : nullptr; }
    const float* Opacity() const { return Has(kOpacity) ? &values.opacity : nullptr; }
    const std::string* ImagePath() const { return Has(kImagePath) ? &values.texts->imagePath : nullptr; }
    const bool* State() const { return Has(kState) ? &values.state : nullptr; }
    const std::string* File() const { return Has(kFile) ? &values.texts->file : nullptr; }
    const float* Volume() const { return Has(kVolume) ? &values.volume : nullptr; }
    const std::string* Text() const { return Has(kText) ? &values.texts->text : nullptr; }
    const Color* TextColor() const { return Has(kTextColor) ? &values.textColor : nullptr; }

    // Each makes the value present. A key whose texts are shared with a copy gets texts of its own first.
    void SetShow(bool show);
    void SetScale(const NimboVector2& scale);
    void SetPosition(const NimboVector2& position);
    void SetPivot(const NimboVector2& pivot);
    void SetRotation(float rotation);
    void SetOpacity(float opacity);
    void SetImagePath(const std::string& path);
    void SetState(bool state);
    void SetFile(const std::string& file);
    void SetVolume(float volume);
    void SetText(const std::string& text);
    void SetTextColor(const Color& colour);

    void BindAppliers();

private:
    TKeyframeValues& Values(Value value);
    TKeyframeValues::Texts& Texts(Value value);
};

struct TTimeline
{
    std::string id;
    // Filled from the load arena while a scene loads (see LoadArena).
    using Keys = std::vector<TKeyframeAttributes, LoadListAllocator<TKeyframeAttributes>>;
    // Times are expected to ascend.
    Keys keys;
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

// A list that keeps a single element inside itself and moves to the heap from the second on: an animation has one
// timeline and one named frame as a rule, and a scene has thousands of animations, each of which would otherwise
// make two small allocations for them. The elements are contiguous either way.
template <class T> class TInlineFirstList
{
public:
    TInlineFirstList() noexcept {}
    TInlineFirstList(const TInlineFirstList& other) : m_many(other.m_many)
    {
        if (other.m_inline) {
            new (&m_one) T(other.m_one);
            m_inline = true;
        }
    }
    TInlineFirstList& operator=(const TInlineFirstList&) = delete;
    ~TInlineFirstList()
    {
        if (m_inline)
            m_one.~T();
    }

    T* begin() { return m_inline ? &m_one : m_many.data(); }
    T* end() { return begin() + size(); }
    const T* begin() const { return m_inline ? &m_one : m_many.data(); }
    const T* end() const { return begin() + size(); }
    std::size_t size() const { return m_inline ? 1 : m_many.size(); }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t index) { return begin()[index]; }
    const T& operator[](std::size_t index) const { return begin()[index]; }
    T& back() { return end()[-1]; }
    const T& back() const { return end()[-1]; }

    void push_back(T&& value) { insert(size(), std::move(value)); }
    // Puts the value before the element at the index (at the end for the size).
    void insert(std::size_t index, T&& value)
    {
        if (!m_inline && m_many.empty()) {
            new (&m_one) T(std::move(value));
            m_inline = true;
            return;
        }
        if (m_inline) {
            m_many.reserve(2);
            m_many.push_back(std::move(m_one));
            m_one.~T();
            m_inline = false;
        }
        m_many.insert(m_many.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
    }

private:
    union
    {
        T m_one;
    };
    bool m_inline = false;
    std::vector<T> m_many;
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

    // Written out, so that making one (make_shared and the like value-initialize) runs the member initializers
    // alone instead of clearing the whole object first: a scene makes thousands.
    TTimeAnimation() {}
    TTimeAnimation(const TTimeAnimation& other);
    TTimeAnimation& operator=(const TTimeAnimation&) = delete;

    // A copy drives the clip that holds it, with its own frame.
    std::shared_ptr<TClipContent> Clone() const override;
    // It draws nothing: what it animates goes through the clips' and contents' own setters, which mark it.
    bool MarksDrawChanges() const override { return true; }
    void Update(float seconds) override;

    // Count frame steps without timing, as many single steps would take them. Stretches in which nothing happens
    // but the frame and the delays counting on are passed at once, and a stretch that comes back to where it began
    // without changing anything is not run again, so the cost follows what the animation does, not the count.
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
    void SetJumpTo(std::string name) { m_jumpTo = std::move(name); }
    void AddTimeline(TTimeline timeline);
    void AddNamedFrame(TNamedFrame frame);
    // Applies the key frames of the current frame; with skipBetween only timelines with a key at exactly this
    // frame apply.
    void ApplyFrame(bool skipBetween);

    const TInlineFirstList<TTimeline>& GetTimelines() const { return m_timelines; }

private:
    // One frame step: apply, named frames, next frame.
    void Step(bool skipBetween);
    void NextFrame();
    // How many of the next steps (at most limit) would only move the frame on and count the delays down, given
    // the frames at which a key or a named frame lies (sorted); and passing that many at once.
    long long QuietSteps(const std::vector<int>& eventFrames, long long limit) const;
    void PassQuietSteps(long long steps);
    void ProcessNamedFrames();
    // The named frame at this place in the list, which is the index-th of its name.
    void RunNamedFrameAt(std::size_t position, const std::string& name, int index);
    void GotoNamedFrameAt(std::size_t position, const std::string& name, int index);
    // GotoNamedFrame for the frames of the name, which lie from first to one before last.
    int GotoNamedFrameIn(std::size_t first, std::size_t last, const std::string& name);
    // Where the frames of the name lie in the list: first and one past the last; an empty range when it has none.
    std::pair<std::size_t, std::size_t> NamedFrameRange(const std::string& name) const;
    void ForEachBelow(void (TTimeAnimation::*operation)());

    std::weak_ptr<Clip> m_clip;
    std::string m_jumpTo;
    // The named frames in one list, ordered by name and, within a name, as they were added: the order a map of names
    // to lists would give, without a node and a list for every name (a scene has thousands of animations, most with
    // one named frame).
    TInlineFirstList<TNamedFrame> m_namedFrames;
    std::map<std::string, std::function<void()>> m_callbacks;
    TInlineFirstList<TTimeline> m_timelines;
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
// The same, reading the tokens inside into scratch, which may be the start token itself (it is then overwritten).
bool ReadTimelines(XMLParser& parser, const XMLToken& token, Clip& clip, XMLToken& scratch);
// The pieces, for a start token of "Timeline", "KeyFrame" and "NamedFrames".
TTimeline ReadTimeline(XMLParser& parser, const XMLToken& token);
TKeyframeAttributes ReadKeyFrame(XMLParser& parser);
void ReadNamedFrames(XMLParser& parser, TTimeAnimation* animation);

} // namespace Nimbo
