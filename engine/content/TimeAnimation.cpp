#include "engine/content/TimeAnimation.h"

#include "engine/audio/SoundInstance.h"
#include "engine/content/Clip.h"
#include "engine/content/KeyframeTargets.h"
#include "engine/content/SoundXAudio.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Nimbo {

namespace {

const char kPivotPrefix[] = "PIVOT_";

// What the animations of this thread have done that a fast-forward may not leave out: keys applied, callbacks
// run, random delays drawn, chains cut short. A stretch of steps that adds nothing to it changes no clip.
thread_local std::uint64_t t_animationWork = 0;

// Where a fast-forward stands: the frame, whether it plays and every named frame's delay count.
struct StepState
{
    int frame = 0;
    bool playing = false;
    std::vector<int> counters;

    bool operator==(const StepState& other) const
    {
        return frame == other.frame && playing == other.playing && counters == other.counters;
    }
};

constexpr std::size_t kPivotPrefixLength = sizeof kPivotPrefix - 1;

bool HasPivotPrefix(const std::string& name)
{
    return name.size() >= kPivotPrefixLength && std::memcmp(name.data(), kPivotPrefix, kPivotPrefixLength) == 0;
}

// The clip FindChild(kPivotPrefix + id) finds, without making that name for every timeline at every frame: a
// plain id (plain tells) is compared in place against the children's names; a dotted one is a path and goes
// through FindChild. Not held: it lives in the clip's tree, which the caller holds.
Clip* FindPivot(const Clip& clip, const std::string& id, bool plain)
{
    if (!plain)
        return clip.FindChild(kPivotPrefix + id).get();
    for (const std::shared_ptr<Clip>& child : clip.GetChildren()) {
        const std::string& name = child->GetName();
        if (name.size() == kPivotPrefixLength + id.size() &&
            std::memcmp(name.data() + kPivotPrefixLength, id.data(), id.size()) == 0 && HasPivotPrefix(name))
            return child.get();
    }
    return nullptr;
}

// The child of the pivot a timeline animates, found as FindChild finds it; not held, as the pivot is not.
Clip* FindTarget(const Clip& pivot, const std::string& id, bool plain)
{
    if (!plain || id.empty())
        return pivot.FindChild(id).get();
    for (const std::shared_ptr<Clip>& child : pivot.GetChildren())
        if (child->GetName() == id)
            return child.get();
    return nullptr;
}

// A colour channel from an interpolated value: truncated toward zero and kept within a byte, since an eased
// segment may overshoot its keys.
int ChannelOf(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<int>(value);
}

float FractionOf(const KeyframeSegment& s)
{
    return KeyframeFraction(s.frame, s.cur.time, s.next.time);
}

// The value of one kind at each of the four keys, the fallback where a key does not carry it. The value is read
// from the key's values in place, as its accessor would give it.
template <typename T, typename Value>
void Gather(const KeyframeSegment& s, TKeyframeAttributes::Value kind, Value TKeyframeValues::*member,
            const T& fallback, T out[4])
{
    const TKeyframeAttributes* keys[4] = {&s.prev, &s.cur, &s.next, &s.next2};
    for (int k = 0; k < 4; ++k) {
        const TKeyframeAttributes& key = *keys[k];
        out[k] = key.Has(kind) ? static_cast<T>(key.values.*member) : fallback;
    }
}

float InterpolateOver(const KeyframeSegment& s, const float values[4])
{
    return InterpolateScalar(values[0], values[1], values[2], values[3], FractionOf(s), s.cur.interpolation,
                             s.next.interpolation);
}

NimboVector2 InterpolateOver(const KeyframeSegment& s, const NimboVector2 values[4])
{
    return InterpolatePoint(values[0], values[1], values[2], values[3], FractionOf(s), s.cur.interpolation,
                            s.next.interpolation);
}

void ApplyPositionAndPivot(const KeyframeSegment& s)
{
    NimboVector2 half;
    if (auto* image = dynamic_cast<IKeyframeImageTarget*>(s.target.GetContent().get()))
        half = NimboVector2(image->GetCelWidth() * 0.5f, image->GetCelHeight() * 0.5f);
    const NimboVector2 targetPosition = s.target.GetPosition();
    const NimboVector2 pivotFallback(-targetPosition.x, -targetPosition.y);
    const NimboVector2 positionFallback = s.pivot.GetPosition() + targetPosition;
    const TKeyframeAttributes* keys[4] = {&s.prev, &s.cur, &s.next, &s.next2};
    NimboVector2 pivots[4], positions[4];
    for (int k = 0; k < 4; ++k) {
        pivots[k] = keys[k]->Pivot() ? *keys[k]->Pivot() - half : pivotFallback;
        positions[k] = keys[k]->Position() ? *keys[k]->Position() + half : positionFallback;
    }
    const NimboVector2 pv = InterpolateOver(s, pivots);
    const NimboVector2 ps = InterpolateOver(s, positions);
    s.pivot.SetPosition(ps.x + pv.x, ps.y + pv.y);
    s.target.SetPosition(-pv.x, -pv.y);
}

void ApplyRotation(const KeyframeSegment& s)
{
    float values[4];
    Gather(s, TKeyframeAttributes::kRotation, &TKeyframeValues::rotation, s.pivot.GetRotation(), values);
    s.pivot.SetRotation(InterpolateOver(s, values));
}

void ApplyScale(const KeyframeSegment& s)
{
    NimboVector2 values[4];
    Gather(s, TKeyframeAttributes::kScale, &TKeyframeValues::scale, s.pivot.GetScale(), values);
    const NimboVector2 scale = InterpolateOver(s, values);
    s.pivot.SetScale(scale.x, scale.y);
}

void ApplyImagePath(const KeyframeSegment& s)
{
    const std::string* path = s.cur.ImagePath();
    if (!path)
        return;
    if (auto* image = dynamic_cast<IKeyframeImageTarget*>(s.target.GetContent().get()))
        image->SetImagePath(*path);
}

void ApplyOpacity(const KeyframeSegment& s)
{
    float values[4];
    Gather(s, TKeyframeAttributes::kOpacity, &TKeyframeValues::opacity,
           static_cast<float>(s.pivot.GetColor().a) / 255.0f, values);
    const float alpha = InterpolateOver(s, values);
    s.pivot.SetColor(Color(255, 255, 255, ChannelOf(alpha * 255.0f)));
}

void ApplyText(const KeyframeSegment& s)
{
    const std::string* key = s.cur.Text();
    if (!key)
        return;
    auto* text = dynamic_cast<IKeyframeTextTarget*>(s.target.GetContent().get());
    if (!text)
        return;
    auto application = System::GetApplication();
    if (application && application->GetTextOr(*key, "null") != L"null")
        text->SetText(*key);
    else
        text->SetTextW(Utf8ToWide(*key));
}

void ApplyTextColor(const KeyframeSegment& s)
{
    const Color fallback = s.target.GetColor();
    const TKeyframeAttributes* keys[4] = {&s.prev, &s.cur, &s.next, &s.next2};
    int channels[4];
    int Color::*members[4] = {&Color::r, &Color::g, &Color::b, &Color::a};
    for (int c = 0; c < 4; ++c) {
        float values[4];
        for (int k = 0; k < 4; ++k)
            values[k] =
                static_cast<float>(keys[k]->TextColor() ? (*keys[k]->TextColor()).*members[c] : fallback.*members[c]);
        channels[c] = ChannelOf(InterpolateOver(s, values));
    }
    s.target.SetColor(Color(channels[0], channels[1], channels[2], channels[3]));
}

void ApplySound(const KeyframeSegment& s)
{
    auto* sound = dynamic_cast<TSoundXAudio*>(s.target.GetContent().get());
    if (!sound)
        return;
    if (s.cur.Volume() && s.next.Volume()) {
        const auto& instance = sound->GetInstance();
        float values[4];
        Gather(s, TKeyframeAttributes::kVolume, &TKeyframeValues::volume, instance ? instance->GetVolume() : 0.0f,
               values);
        sound->SetVolume(InterpolateOver(s, values));
    }
    if (s.frame != s.cur.time)
        return;
    if (s.cur.File() && *s.cur.File() != sound->GetPath())
        sound->SetPath(*s.cur.File());
    if (const bool* state = s.cur.State()) {
        if (*state)
            sound->Play();
        else
            sound->Stop();
    }
}

void ApplyShow(const KeyframeSegment& s)
{
    if (const bool* show = s.cur.Show())
        s.pivot.SetVisible(*show);
}

} // namespace

namespace {

// The appliers by the bit a key sets for them, in the order they run.
const KeyframeApplier kAppliers[] = {ApplyPositionAndPivot, ApplyRotation, ApplyScale,
                                     ApplyImagePath,        ApplyOpacity,  ApplyText,
                                     ApplyTextColor,        ApplySound,    ApplyShow};

} // namespace

void TKeyframeAttributes::BindAppliers()
{
    appliers.clear();
    if (Has(kPosition) || Has(kPivot))
        appliers.Add(0);
    if (Has(kRotation))
        appliers.Add(1);
    if (Has(kScale))
        appliers.Add(2);
    if (Has(kImagePath))
        appliers.Add(3);
    if (Has(kOpacity))
        appliers.Add(4);
    if (Has(kText))
        appliers.Add(5);
    if (Has(kTextColor))
        appliers.Add(6);
    if (Has(kVolume) || Has(kFile) || Has(kState))
        appliers.Add(7);
    if (Has(kShow))
        appliers.Add(8);
}

TKeyframeValues& TKeyframeAttributes::Values(Value value)
{
    present = static_cast<std::uint16_t>(present | value);
    return values;
}

TKeyframeValues::Texts& TKeyframeAttributes::Texts(Value value)
{
    TKeyframeValues& held = Values(value);
    // Texts shared with a copy of this key stay as the copy has them.
    auto texts = held.texts ? std::make_shared<TKeyframeValues::Texts>(*held.texts)
                            : std::make_shared<TKeyframeValues::Texts>();
    held.texts = texts;
    return *texts;
}

void TKeyframeAttributes::SetShow(bool show)
{
    Values(kShow).show = show;
}

void TKeyframeAttributes::SetScale(const NimboVector2& scale)
{
    Values(kScale).scale = scale;
}

void TKeyframeAttributes::SetPosition(const NimboVector2& position)
{
    Values(kPosition).position = position;
}

void TKeyframeAttributes::SetPivot(const NimboVector2& pivot)
{
    Values(kPivot).pivot = pivot;
}

void TKeyframeAttributes::SetRotation(float rotation)
{
    Values(kRotation).rotation = rotation;
}

void TKeyframeAttributes::SetOpacity(float opacity)
{
    Values(kOpacity).opacity = opacity;
}

void TKeyframeAttributes::SetImagePath(const std::string& path)
{
    Texts(kImagePath).imagePath = path;
}

void TKeyframeAttributes::SetState(bool state)
{
    Values(kState).state = state;
}

void TKeyframeAttributes::SetFile(const std::string& file)
{
    Texts(kFile).file = file;
}

void TKeyframeAttributes::SetVolume(float volume)
{
    Values(kVolume).volume = volume;
}

void TKeyframeAttributes::SetText(const std::string& text)
{
    Texts(kText).text = text;
}

void TKeyframeAttributes::SetTextColor(const Color& colour)
{
    Values(kTextColor).textColor = colour;
}

float KeyframeFraction(int frame, int curTime, int nextTime)
{
    const long long span = static_cast<long long>(nextTime) - curTime;
    if (span == 1)
        return 0.0f;
    return static_cast<float>(static_cast<long long>(frame) - curTime) / static_cast<float>(span - 1);
}

void CatmullRomWeights(float t, float weights[4])
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    weights[0] = (-t3 + 2.0f * t2 - t) / 2.0f;
    weights[1] = (3.0f * t3 - 5.0f * t2 + 2.0f) / 2.0f;
    weights[2] = (-3.0f * t3 + 4.0f * t2 + t) / 2.0f;
    weights[3] = (t3 - t2) / 2.0f;
}

float InterpolateScalar(float p0, float p1, float p2, float p3, float t, int curMode, int nextMode)
{
    if (curMode == kInterpolateHold || nextMode == kInterpolateHold)
        return p1;
    if (curMode == kInterpolateCatmullRom || nextMode == kInterpolateCatmullRom) {
        const float q0 = curMode == kInterpolateCatmullRom ? p0 : 2.0f * p1 - p2;
        const float q3 = nextMode == kInterpolateCatmullRom ? p3 : 2.0f * p2 - p1;
        float w[4];
        CatmullRomWeights(t, w);
        return w[0] * q0 + w[1] * p1 + w[2] * p2 + w[3] * q3;
    }
    return p1 + (p2 - p1) * t;
}

NimboVector2 InterpolatePoint(const NimboVector2& p0, const NimboVector2& p1, const NimboVector2& p2,
                              const NimboVector2& p3, float t, int curMode, int nextMode)
{
    return {InterpolateScalar(p0.x, p1.x, p2.x, p3.x, t, curMode, nextMode),
            InterpolateScalar(p0.y, p1.y, p2.y, p3.y, t, curMode, nextMode)};
}

TTimeAnimation::TTimeAnimation(const TTimeAnimation& other)
    : TUpdatable(other), m_jumpTo(other.m_jumpTo), m_namedFrames(other.m_namedFrames), m_callbacks(other.m_callbacks),
      m_timelines(other.m_timelines), m_playing(other.m_playing), m_frame(other.m_frame), m_time(other.m_time)
{
    // The copy drives whichever clip comes to hold it, never the original's clip.
    SetOwner({});
}

std::shared_ptr<TClipContent> TTimeAnimation::Clone() const
{
    return std::make_shared<TTimeAnimation>(*this);
}

std::shared_ptr<Clip> TTimeAnimation::GetClip() const
{
    if (auto clip = m_clip.lock())
        return clip;
    return GetOwner();
}

void TTimeAnimation::Update(float seconds)
{
    m_time += seconds;
    const float quotient = m_time / kFrameStep;
    if (!std::isfinite(quotient)) {
        m_time = 0.0f;
        return;
    }
    // Whole steps in the time; beyond the cap they are dropped, only the fraction of a step is carried.
    const float whole = std::trunc(quotient);
    const long long steps = whole >= 1e9f    ? 1000000000LL
                            : whole <= -1e9f ? -1000000000LL
                                             : static_cast<long long>(whole);
    for (long long i = 1; i <= steps && i <= kMaxStepsPerUpdate; ++i)
        Step(i != steps);
    m_time -= whole * kFrameStep;
    if (std::fabs(m_time) >= kFrameStep)
        m_time = std::fmod(m_time, kFrameStep); // float rounding of very large updates
}

void TTimeAnimation::AdvanceFrames(int count)
{
    if (count <= 1) {
        if (count == 1)
            Step(true);
        return;
    }
    // Every frame at which a step may do more than count on: the keys' and the named frames' times. Only the
    // loader adds keys and named frames, so the list holds for the whole fast-forward.
    std::vector<int> eventFrames;
    for (const TTimeline& timeline : m_timelines)
        for (const TKeyframeAttributes& key : timeline.keys)
            eventFrames.push_back(key.time);
    for (const TNamedFrame& frame : m_namedFrames)
        eventFrames.push_back(frame.time);
    // There the animation stops.
    eventFrames.push_back(std::numeric_limits<int>::max());
    std::sort(eventFrames.begin(), eventFrames.end());
    eventFrames.erase(std::unique(eventFrames.begin(), eventFrames.end()), eventFrames.end());

    const auto capture = [this](StepState& state) {
        state.frame = m_frame;
        state.playing = m_playing;
        state.counters.clear();
        for (const TNamedFrame& frame : m_namedFrames)
            state.counters.push_back(frame.counter);
    };
    // A step's state that comes again with nothing done in between starts a cycle that changes nothing: whole
    // rounds of it are left out. The state is kept at steps 1, 2, 4, 8 and so on of the stepped ones, so a cycle
    // of any length is met within twice its length.
    StepState kept, now;
    long long keptAt = -1, stepped = 0, nextKeep = 1;
    std::uint64_t keptWork = 0;
    long long left = count, done = 0;
    while (left > 0) {
        const long long quiet = QuietSteps(eventFrames, left);
        PassQuietSteps(quiet);
        left -= quiet;
        done += quiet;
        if (left == 0)
            break;
        Step(true);
        --left;
        ++done;
        ++stepped;
        capture(now);
        if (keptAt >= 0 && t_animationWork == keptWork && now == kept) {
            left %= done - keptAt;
            keptAt = -1;
            nextKeep = stepped + 1;
        } else if (stepped == nextKeep) {
            std::swap(kept, now);
            keptAt = done;
            keptWork = t_animationWork;
            nextKeep *= 2;
        }
    }
}

long long TTimeAnimation::QuietSteps(const std::vector<int>& eventFrames, long long limit) const
{
    long long quiet = limit;
    // A delay whose count reaches 0 runs its frame: one that stands at 0 at once, one at n after n - 1 quiet steps.
    for (const TNamedFrame& frame : m_namedFrames)
        if (frame.hasDelay && frame.counter >= 0)
            quiet = std::min<long long>(quiet, frame.counter == 0 ? 0 : frame.counter - 1);
    // Playing, the frames met are the current one and the ones after it: the first key or named frame among them
    // ends the quiet stretch. Stopped, the frame stands and no key or named frame is met.
    if (m_playing) {
        const auto next = std::lower_bound(eventFrames.begin(), eventFrames.end(), m_frame);
        if (next != eventFrames.end())
            quiet = std::min<long long>(quiet, static_cast<long long>(*next) - m_frame);
    }
    return std::max<long long>(quiet, 0);
}

void TTimeAnimation::PassQuietSteps(long long steps)
{
    if (steps <= 0)
        return;
    for (TNamedFrame& frame : m_namedFrames)
        if (frame.hasDelay && frame.counter > 0)
            frame.counter = static_cast<int>(frame.counter - steps);
    if (m_playing)
        m_frame = static_cast<int>(
            std::min<long long>(static_cast<long long>(m_frame) + steps, std::numeric_limits<int>::max()));
}

void TTimeAnimation::Step(bool skipBetween)
{
    if (m_playing) {
        ApplyFrame(skipBetween);
        ProcessNamedFrames();
        NextFrame();
    } else {
        ProcessNamedFrames();
        if (m_playing)
            NextFrame();
    }
}

void TTimeAnimation::NextFrame()
{
    // A frame set or jumped to from the data may be the last an int holds: there is no next one, and the animation
    // stops there rather than running that frame again at every step.
    if (m_frame < std::numeric_limits<int>::max())
        ++m_frame;
    else
        m_playing = false;
}

void TTimeAnimation::SetFrame(int frame)
{
    m_frame = frame;
    ApplyFrame(false);
}

void TTimeAnimation::ForEachBelow(void (TTimeAnimation::*operation)())
{
    auto clip = GetClip();
    if (!clip)
        return;
    // A copy of the lists: an animation below may be driven by code that changes the tree.
    const Clip::Children pivots = clip->GetChildren();
    for (const auto& pivot : pivots) {
        if (!pivot || !HasPivotPrefix(pivot->GetName()))
            continue;
        const Clip::Children children = pivot->GetChildren();
        for (const auto& child : children)
            if (auto animation = std::dynamic_pointer_cast<TTimeAnimation>(child ? child->GetContent() : nullptr))
                (animation.get()->*operation)();
    }
}

void TTimeAnimation::Play()
{
    if (!GetClip())
        return;
    m_playing = true;
    ForEachBelow(&TTimeAnimation::Play);
}

void TTimeAnimation::Stop()
{
    if (!GetClip())
        return;
    m_playing = false;
    ForEachBelow(&TTimeAnimation::Stop);
}

void TTimeAnimation::PlayFromStart()
{
    if (!GetClip())
        return;
    m_frame = 0;
    m_playing = true;
    ForEachBelow(&TTimeAnimation::PlayFromStart);
}

std::pair<std::size_t, std::size_t> TTimeAnimation::NamedFrameRange(const std::string& name) const
{
    const auto first = std::lower_bound(m_namedFrames.begin(), m_namedFrames.end(), name,
                                        [](const TNamedFrame& frame, const std::string& key) { return frame.name < key; });
    auto last = first;
    while (last != m_namedFrames.end() && last->name == name)
        ++last;
    return {static_cast<std::size_t>(first - m_namedFrames.begin()), static_cast<std::size_t>(last - m_namedFrames.begin())};
}

int TTimeAnimation::GotoNamedFrame(const std::string& name)
{
    const auto [first, last] = NamedFrameRange(name);
    return GotoNamedFrameIn(first, last, name);
}

int TTimeAnimation::GotoNamedFrameIn(std::size_t first, std::size_t last, const std::string& name)
{
    if (first == last)
        return -1;
    int index = 0;
    for (std::size_t k = first; k < last; ++k) {
        if (m_namedFrames[k].time > m_frame) {
            index = static_cast<int>(k - first);
            break;
        }
    }
    GotoNamedFrameAt(first + static_cast<std::size_t>(index), name, index);
    return index;
}

void TTimeAnimation::GotoNamedFrameIndex(const std::string& name, int index)
{
    const auto [first, last] = NamedFrameRange(name);
    if (index < 0 || static_cast<std::size_t>(index) >= last - first)
        return;
    GotoNamedFrameAt(first + static_cast<std::size_t>(index), name, index);
}

void TTimeAnimation::GotoNamedFrameAt(std::size_t position, const std::string& name, int index)
{
    m_frame = m_namedFrames[position].time;
    RunNamedFrameAt(position, name, index);
    ApplyFrame(false);
}

bool TTimeAnimation::HasNamedFrame(const std::string& name) const
{
    const auto [first, last] = NamedFrameRange(name);
    return first != last;
}

int TTimeAnimation::GetNamedFrameCount(const std::string& name) const
{
    const auto [first, last] = NamedFrameRange(name);
    return first == last ? -1 : static_cast<int>(last - first);
}

int TTimeAnimation::GetNamedFrameTime(const std::string& name, int index) const
{
    const auto [first, last] = NamedFrameRange(name);
    if (index < 0 || static_cast<std::size_t>(index) >= last - first)
        return -1;
    return m_namedFrames[first + static_cast<std::size_t>(index)].time;
}

bool TTimeAnimation::SetFrameCallback(const std::string& name, std::function<void()> callback)
{
    if (!HasNamedFrame(name))
        return false;
    if (callback)
        m_callbacks[name] = std::move(callback);
    else
        m_callbacks.erase(name);
    return true;
}

void TTimeAnimation::AddTimeline(TTimeline timeline)
{
    if (timeline.keys.empty())
        NIMBO_LOG(LogWarning, "Timeline %s has no key frames; it animates nothing", timeline.id.c_str());
    for (TKeyframeAttributes& key : timeline.keys)
        key.BindAppliers();
    m_timelines.push_back(std::move(timeline));
}

void TTimeAnimation::AddNamedFrame(TNamedFrame frame)
{
    frame.hasDelay = frame.delay > 0;
    // After the frames of its name and before those of the names that follow it.
    std::size_t at = m_namedFrames.size();
    if (at > 0 && frame.name < m_namedFrames.back().name) {
        at = static_cast<std::size_t>(
            std::upper_bound(m_namedFrames.begin(), m_namedFrames.end(), frame.name,
                             [](const std::string& key, const TNamedFrame& other) { return key < other.name; }) -
            m_namedFrames.begin());
    }
    m_namedFrames.insert(at, std::move(frame));
    const std::string& name = m_namedFrames[at].name;
    if (name != m_jumpTo)
        return;
    // The frames of its name end with the one just added: no search for them.
    std::size_t first = at;
    while (first > 0 && m_namedFrames[first - 1].name == name)
        --first;
    GotoNamedFrameIn(first, at + 1, m_jumpTo);
}

void TTimeAnimation::ApplyFrame(bool skipBetween)
{
    auto clip = GetClip();
    if (!clip)
        return;
    for (TTimeline& timeline : m_timelines) {
        const TTimeline::Keys& keys = timeline.keys;
        if (keys.empty() || keys.back().time < m_frame)
            continue;
        const size_t last = keys.size() - 1;
        size_t i = 0;
        while (i <= last && !(keys[i].time <= m_frame && (i == last || keys[i + 1].time > m_frame)))
            ++i;
        if (i > last)
            continue; // before the first key
        if (skipBetween && keys[i].time != m_frame)
            continue;
        // An id without a dot is one name, which FindChild would look up as a path of one name.
        const bool plain = std::find(timeline.id.begin(), timeline.id.end(), '.') == timeline.id.end();
        // The pivot and its target are not held: they live in the animated clip's tree, which is held here, and
        // the appliers change the clips' values, never the tree.
        Clip* const pivot = FindPivot(*clip, timeline.id, plain);
        Clip* const target = pivot ? FindTarget(*pivot, timeline.id, plain) : nullptr;
        if (!target) {
            if (!timeline.reportedMissingClips) {
                NIMBO_LOG(LogWarning, "Timeline %s finds no clip %s%s.%s; it is skipped", timeline.id.c_str(),
                          kPivotPrefix, timeline.id.c_str(), timeline.id.c_str());
                ++t_animationWork;
            }
            timeline.reportedMissingClips = true;
            continue;
        }
        const TKeyframeAttributes& next = keys[std::min(i + 1, last)];
        const KeyframeSegment segment{
            keys[i == 0 ? 0 : i - 1], keys[i], next, keys[std::min(i + 2, last)], m_frame, *pivot, *target};
        if (next.appliers.Bits() != 0)
            ++t_animationWork;
        for (unsigned bits = next.appliers.Bits(); bits != 0; bits &= bits - 1)
            kAppliers[__builtin_ctz(bits)](segment);
    }
}

void TTimeAnimation::ProcessNamedFrames()
{
    std::string runName;
    int runIndex = -1;
    std::size_t runPosition = 0;
    // By name, then as added; an index counts within its name.
    std::size_t nameStart = 0;
    for (std::size_t k = 0; k < m_namedFrames.size(); ++k) {
        TNamedFrame& frame = m_namedFrames[k];
        if (k > 0 && frame.name != m_namedFrames[k - 1].name)
            nameStart = k;
        if (frame.hasDelay && frame.counter > 0)
            --frame.counter;
        bool run = false;
        if (frame.time == m_frame && m_playing) {
            run = true;
        } else if (frame.hasDelay && frame.counter == 0) {
            m_frame = frame.time;
            run = true;
        }
        if (run) {
            runIndex = static_cast<int>(k - nameStart);
            runPosition = k;
            runName = frame.name;
            break;
        }
    }
    // Run outside the walk: a command or callback may add named frames.
    if (runIndex >= 0)
        RunNamedFrameAt(runPosition, runName, runIndex);
}

void TTimeAnimation::RunNamedFrameAt(std::size_t position, const std::string& name, int index)
{
    TNamedFrame* frame = &m_namedFrames[position];
    if (m_runDepth >= kMaxChainedRuns) {
        if (!m_chainLogged) {
            NIMBO_LOG(LogWarning, "Named frames go to each other more than %d times at %s; stopped there",
                      kMaxChainedRuns, name.c_str());
            ++t_animationWork;
        }
        m_chainLogged = true;
        return;
    }
    if (frame->hasDelay) {
        if (frame->randomDelay)
            ++t_animationWork;
        // A random delay is up to half again as long as the delay: kept within an int for the longest ones.
        const long long drawn =
            frame->randomDelay ? std::rand() % frame->delay + static_cast<long long>(frame->delay / 2) : frame->delay;
        frame->counter = static_cast<int>(std::min<long long>(drawn, std::numeric_limits<int>::max()));
    }
    // Copies: the command and callback may change the named frames and callbacks.
    const TNamedFrame::ECommand command = frame->command;
    struct DepthScope
    {
        int& depth;
        explicit DepthScope(int& d) : depth(++d) {}
        ~DepthScope() { --depth; }
    } scope(m_runDepth);
    switch (command) {
    case TNamedFrame::kPlay:
        m_playing = true;
        break;
    case TNamedFrame::kStop:
        m_playing = false;
        break;
    case TNamedFrame::kGoto:
    case TNamedFrame::kGotoAndPlay:
    case TNamedFrame::kGotoAndStop: {
        const std::string target = frame->parameters;
        if (!HasNamedFrame(target))
            break;
        if (target == name && index == 0) {
            // A frame that goes to itself is there already: running it again would only repeat the goto.
            m_frame = frame->time;
            ApplyFrame(false);
        } else {
            GotoNamedFrameIndex(target, 0);
        }
        if (command == TNamedFrame::kGotoAndPlay)
            m_playing = true;
        else if (command == TNamedFrame::kGotoAndStop)
            m_playing = false;
        break;
    }
    case TNamedFrame::kNone:
        break;
    }
    // Most animations have no callbacks (none while a scene loads): no look-up for them.
    if (m_callbacks.empty())
        return;
    auto callback = m_callbacks.find(name);
    if (callback != m_callbacks.end() && callback->second) {
        ++t_animationWork;
        const std::function<void()> run = callback->second;
        run();
    }
}

} // namespace Nimbo
