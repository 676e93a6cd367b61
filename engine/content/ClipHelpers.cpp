/*
 * Acts on what a clip carries by casting its content to the wanted kind and leaving the clip alone
 * when the kind does not fit. Text setters run through a walk over the clip and its shadow
 * siblings, and the recursive forms through a walk over the subtree. Groups of alternative
 * animations drive themselves: a start shows one child, puts an end callback on its picture and
 * rewinds it, and that callback makes the next choice. Callbacks hold groups and pictures weakly,
 * so a sequence stops once its group is gone. Lasting state lives in the clips and contents.
 */
#include "engine/content/ClipHelpers.h"

#include "Renderer/Color.h"
#include "Renderer/Font.h"
#include "Renderer/Image.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/ParticleControler.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/ImageHitMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Nimbo {

// The order here is the order in which shadows are visited. Suffixes are compared whole, so
// "TitleShadowLeft" matches "ShadowLeft" and not "Shadow".
const char* const kTextShadowSuffixes[9] = {"Shadow",           "ShadowLeft",     "ShadowRight",
                                            "ShadowBottom",     "ShadowTop",      "ShadowLeftTop",
                                            "ShadowLeftBottom", "ShadowRightTop", "ShadowRightBottom"};

namespace {

const Color kOpaqueWhite(255, 255, 255, 255);

// The run-time library's generator in the range the variant odds were tuned for (0 .. 32767).
int VariantRandom()
{
    return std::rand() & 0x7FFF;
}

// The clip and then each shadow sibling that exists under its parent.
template <typename Function> void ForClipAndShadows(const std::shared_ptr<Clip>& clip, Function function)
{
    if (!clip)
        return;
    // Runs before the parent is looked up, so a clip without a parent is still handled.
    function(clip);
    std::shared_ptr<Clip> parent = clip->GetParent();
    if (!parent)
        return;
    // For each suffix in its order, the first sibling named after the clip with that suffix (one name, not a dotted
    // path, whatever the clip's name holds). The siblings are looked over once; most clips have no shadows.
    constexpr std::size_t kSuffixes = sizeof kTextShadowSuffixes / sizeof kTextShadowSuffixes[0];
    std::shared_ptr<Clip> shadows[kSuffixes];
    const std::string& base = clip->GetName();
    for (const auto& sibling : parent->GetChildren()) {
        const std::string& name = sibling->GetName();
        // The length test drops the clip itself and leaves at least one character for the suffix.
        // For a clip "Score", "ScoreShadowLeft" leaves "ShadowLeft" and fills slot 1, while
        // "Scoreboard" leaves "board" and fills none.
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0)
            continue;
        const std::string_view rest = std::string_view(name).substr(base.size());
        for (std::size_t i = 0; i < kSuffixes; ++i)
            if (!shadows[i] && rest == kTextShadowSuffixes[i])
                shadows[i] = sibling;
    }
    // The function runs only after the sibling loop has ended, so it may change the parent's
    // children without disturbing that loop.
    for (const auto& shadow : shadows)
        if (shadow)
            function(shadow);
}

// The clip and every descendant, parents before children.
template <typename Function> void ForTree(const std::shared_ptr<Clip>& clip, Function function)
{
    if (!clip)
        return;
    // The clip comes before the copy of its children, so children the function adds to it are
    // visited too, and those it removes are not.
    function(clip);
    // A copy: a function may add or remove children of the clip it is given.
    const Clip::Children children = clip->GetChildren();
    for (const auto& child : children)
        ForTree(child, function);
}

bool HasImage(const std::shared_ptr<Clip>& clip)
{
    return ClipContentAsImage(clip) != nullptr;
}

bool AllChildrenHaveImages(const std::shared_ptr<Clip>& clip)
{
    const Clip::Children& children = clip->GetChildren();
    // True for a clip without children as well, so every caller has to cope with an empty group.
    return std::all_of(children.begin(), children.end(), HasImage);
}

void ClearEndCallback(const std::shared_ptr<Clip>& clip)
{
    if (auto image = ClipContentAsImage(clip))
        image->SetEndCallback(nullptr);
}

void GroupColour(const std::shared_ptr<Clip>& clip, const Color& color, bool allImages)
{
    const Clip::Children children = clip->GetChildren();
    if (!AllChildrenHaveImages(clip)) {
        for (const auto& child : children)
            GroupColour(child, color, false);
        return;
    }
    // The cast below needs no null test, because this point is reached only when each child was
    // found to carry a picture.
    for (const auto& child : children) {
        if (allImages)
            ClipContentAsImage(child)->SetInheritedColor(color);
        else
            GroupColour(child, color, true);
    }
}

} // namespace

// An empty clip, a clip without content and a content of another kind all give null, so callers
// have one pointer to test. Holding the result keeps the content alive even if the clip drops it
// meanwhile. The three casts below work the same way.
std::shared_ptr<TImageExRenderable> ClipContentAsImage(const std::shared_ptr<Clip>& clip)
{
    return clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
}

std::shared_ptr<TRenderableString2> ClipContentAsText(const std::shared_ptr<Clip>& clip)
{
    return clip ? std::dynamic_pointer_cast<TRenderableString2>(clip->GetContent()) : nullptr;
}

std::shared_ptr<TParticleControler> ClipContentAsParticles(const std::shared_ptr<Clip>& clip)
{
    return clip ? std::dynamic_pointer_cast<TParticleControler>(clip->GetContent()) : nullptr;
}

std::shared_ptr<TTimeAnimation> ClipContentAsAnimation(const std::shared_ptr<Clip>& clip)
{
    return clip ? std::dynamic_pointer_cast<TTimeAnimation>(clip->GetContent()) : nullptr;
}

std::shared_ptr<TTimeAnimation> GetPivotedAnimation(const std::shared_ptr<Clip>& clip)
{
    std::shared_ptr<Clip> parent = clip ? clip->GetParent() : nullptr;
    // A name shorter than six characters compares as different rather than failing. The
    // grandparent may be missing, which the cast in the return turns into null.
    if (!parent || parent->GetName().compare(0, 6, "PIVOT_") != 0)
        return nullptr;
    return ClipContentAsAnimation(parent->GetParent());
}

float GetClipTextWidth(const std::shared_ptr<Clip>& clip)
{
    auto text = ClipContentAsText(clip);
    if (!text || !text->GetFont())
        return 0.0f;
    return text->GetFont()->StringWidth(text->GetWideText());
}

std::pair<float, float> MeasureTextSize(const Font* font, const std::wstring& text)
{
    if (!font || text.empty())
        return {0.0f, 0.0f};
    std::wstring copy = text;
    UnescapeText(copy);
    std::vector<std::wstring> lines;
    SplitWideText(copy, lines, L"\n", true);
    float width = 0.0f;
    for (const auto& line : lines)
        width = std::max(width, font->StringWidth(line));
    return {width, font->GetHeight() * static_cast<float>(lines.size())};
}

std::vector<std::shared_ptr<Clip>> ClipAndTextShadows(const std::shared_ptr<Clip>& clip)
{
    std::vector<std::shared_ptr<Clip>> clips;
    ForClipAndShadows(clip, [&clips](const std::shared_ptr<Clip>& each) { clips.push_back(each); });
    return clips;
}

bool ClipsShowText(const std::vector<std::shared_ptr<Clip>>& clips, std::wstring_view text)
{
    // Clips without a text content are passed over, so an empty list, or one with no texts in it,
    // answers true.
    for (const auto& clip : clips) {
        const auto content = ClipContentAsText(clip);
        if (content && std::wstring_view(content->GetWideText()) != text)
            return false;
    }
    return true;
}

void SetClipTextWNoShadow(const std::shared_ptr<Clip>& clip, const std::wstring& text)
{
    auto content = ClipContentAsText(clip);
    // The comparison is made for each clip by itself, so a shadow that differs is still set when
    // the main text already matches.
    if (content && content->GetWideText() != text)
        content->SetTextW(text);
}

void SetClipTextW(const std::shared_ptr<Clip>& clip, const std::wstring& text)
{
    ForClipAndShadows(clip, [&text](const std::shared_ptr<Clip>& each) { SetClipTextWNoShadow(each, text); });
}

void SetClipText(const std::shared_ptr<Clip>& clip, const std::string& utf8)
{
    SetClipTextW(clip, Utf8ToWide(utf8));
}

void SetClipTextKeyNoShadow(const std::shared_ptr<Clip>& clip, const std::string& key)
{
    auto content = ClipContentAsText(clip);
    if (!content || content->GetTextKey() == key)
        return;
    content->SetText(key);
    // An empty key also clears the shown text. This happens only when a key was set before: a
    // content whose key is already empty returns above and keeps its text.
    if (key.empty())
        content->SetTextW(std::wstring());
}

void SetClipTextKey(const std::shared_ptr<Clip>& clip, const std::string& key)
{
    ForClipAndShadows(clip, [&key](const std::shared_ptr<Clip>& each) { SetClipTextKeyNoShadow(each, key); });
}

namespace {

std::shared_ptr<Clip> RootChild(const std::shared_ptr<Scene>& scene, const std::string& path)
{
    // A missing scene, root or path ends as an empty clip, which the setters then ignore.
    std::shared_ptr<Clip> root = scene ? scene->GetRoot() : nullptr;
    return root ? root->FindChild(path) : nullptr;
}

} // namespace

void SetChildTextW(const std::shared_ptr<Scene>& scene, const std::string& path, const std::wstring& text)
{
    SetClipTextW(RootChild(scene, path), text);
}

void SetChildText(const std::shared_ptr<Scene>& scene, const std::string& path, const std::string& utf8)
{
    SetClipText(RootChild(scene, path), utf8);
}

void SetChildTextKey(const std::shared_ptr<Scene>& scene, const std::string& path, const std::string& key)
{
    SetClipTextKey(RootChild(scene, path), key);
}

void SetClipColor(const std::shared_ptr<Clip>& clip, const Color& color)
{
    if (auto image = ClipContentAsImage(clip)) {
        image->SetColor(color);
        // White is the neutral factor. Without it a tint handed down earlier would still be
        // multiplied into the new colour.
        image->SetInheritedColor(kOpaqueWhite);
    }
    if (auto text = ClipContentAsText(clip)) {
        text->SetColor(color);
        text->SetInheritedColor(kOpaqueWhite);
    }
}

void SetClipColorRecursive(const std::shared_ptr<Clip>& clip, const Color& color)
{
    ForTree(clip, [&color](const std::shared_ptr<Clip>& each) { SetClipColor(each, color); });
}

void SetClipAlpha(const std::shared_ptr<Clip>& clip, float alpha)
{
    // NaN counts as 0; anything outside 0 .. 1 is held to the nearer end.
    const float scaled = alpha * 255.0f;
    // The test is false for NaN, which gives 0, and the limit comes before the conversion because
    // a float beyond the int range must not be converted. An alpha of 0.5 gives 127.5, cut to 127;
    // as it goes into both colours, the picture draws at about 63 of 255, a quarter rather than a
    // half.
    const int a = scaled > 0.0f ? static_cast<int>(std::min(scaled, 255.0f)) : 0;
    if (auto image = ClipContentAsImage(clip)) {
        // The inherited colour is read first so that its red, green and blue survive. The own
        // colour becomes white, so a tint set through SetClipColor is lost here: set the alpha
        // through that colour instead when both are wanted.
        Color inherited = image->GetInheritedColor();
        inherited.a = a;
        image->SetInheritedColor(inherited);
        image->SetColor(Color(255, 255, 255, a));
    }
    if (auto text = ClipContentAsText(clip)) {
        Color inherited = text->GetInheritedColor();
        inherited.a = a;
        text->SetInheritedColor(inherited);
        text->SetColor(Color(255, 255, 255, a));
    }
}

void SetClipAlphaRecursive(const std::shared_ptr<Clip>& clip, float alpha)
{
    ForTree(clip, [alpha](const std::shared_ptr<Clip>& each) { SetClipAlpha(each, alpha); });
}

void SetClipAdditive(const std::shared_ptr<Clip>& clip, bool additive)
{
    if (auto image = ClipContentAsImage(clip))
        image->SetAdditive(additive);
}

void SetClipAdditiveRecursive(const std::shared_ptr<Clip>& clip, bool additive)
{
    ForTree(clip, [additive](const std::shared_ptr<Clip>& each) { SetClipAdditive(each, additive); });
}

void SetImageGroupColor(const std::shared_ptr<Clip>& clip, const Color& color)
{
    // The test has to come first, since AllChildrenHaveImages uses the clip without checking it.
    if (clip)
        GroupColour(clip, color, AllChildrenHaveImages(clip));
}

bool IsClipImageAnimating(const std::shared_ptr<Clip>& clip)
{
    auto image = ClipContentAsImage(clip);
    return image && image->IsAnimating();
}

void RestartClipImage(const std::shared_ptr<Clip>& clip)
{
    auto image = ClipContentAsImage(clip);
    if (image && image->IsAnimating()) {
        image->Rewind();
        image->Resume();
    }
}

void PauseClipImage(const std::shared_ptr<Clip>& clip)
{
    auto image = ClipContentAsImage(clip);
    if (image && image->IsAnimating())
        image->Pause();
}

void RestartClipImages(const std::shared_ptr<Clip>& clip, bool pause)
{
    ForTree(clip, [pause](const std::shared_ptr<Clip>& each) {
        auto image = ClipContentAsImage(each);
        // Pictures that are not animating stay untouched, unlike in RewindClipImagesRecursive,
        // which rewinds each picture it meets.
        if (!image || !image->IsAnimating())
            return;
        image->Rewind();
        if (pause)
            image->Pause();
        else
            image->Resume();
    });
}

void RewindClipImagesRecursive(const std::shared_ptr<Clip>& clip)
{
    ForTree(clip, [](const std::shared_ptr<Clip>& each) {
        if (auto image = ClipContentAsImage(each))
            image->Rewind();
    });
}

void ClearClipImageCallback(const std::shared_ptr<Clip>& clip)
{
    auto image = ClipContentAsImage(clip);
    // Only an animating picture loses its callback here. The variant functions use
    // ClearEndCallback, which does not ask for that.
    if (image && image->IsAnimating())
        image->SetEndCallback(nullptr);
}

void ClearClipImageCallbacks(const std::shared_ptr<Clip>& clip)
{
    ForTree(clip, ClearClipImageCallback);
}

void RestartClipImageWithCallback(const std::shared_ptr<Clip>& clip, std::function<void()> function)
{
    auto image = ClipContentAsImage(clip);
    if (!image || !image->IsAnimating()) {
        // The function runs inside this call, before it returns, so a caller must have its own
        // state ready beforehand.
        if (function)
            function();
        return;
    }
    image->Rewind();
    image->Resume();
    // The picture holds its callback, so a shared pointer captured in it would be a cycle that
    // keeps the picture alive for good.
    std::weak_ptr<TImageExRenderable> weak = image;
    image->SetEndCallback([weak, function = std::move(function)] { RunOnceAtImageEnd(weak, function); });
}

void RunOnceAtImageEnd(const std::weak_ptr<TImageExRenderable>& image, const std::function<void()>& function)
{
    std::shared_ptr<TImageExRenderable> alive = image.lock();
    if (!alive)
        return;
    // The picture runs a copy of its callback, so clearing it here leaves the function in hand intact.
    const std::function<void()> keep = function;
    // Clearing comes before the call. The function may restart the same picture with a new
    // callback, and clearing afterwards would wipe that one out.
    alive->SetEndCallback(nullptr);
    if (keep)
        keep();
}

std::shared_ptr<Clip> FindImageClip(const std::shared_ptr<Clip>& clip, bool animatingOnly)
{
    if (!clip)
        return nullptr;
    // With the flag set, a still picture does not end the search; its children are looked through
    // like those of any other clip.
    if (animatingOnly ? IsClipImageAnimating(clip) : HasImage(clip))
        return clip;
    for (const auto& child : clip->GetChildren()) {
        if (std::shared_ptr<Clip> found = FindImageClip(child, animatingOnly))
            return found;
    }
    return nullptr;
}

void ForEachImageClip(const std::shared_ptr<Clip>& clip, const std::function<void(const std::shared_ptr<Clip>&)>& f)
{
    ForTree(clip, [&f](const std::shared_ptr<Clip>& each) {
        if (HasImage(each))
            f(each);
    });
}

std::shared_ptr<cImageHitMap> CreateClipHitMap(const std::shared_ptr<Clip>& clip)
{
    auto content = ClipContentAsImage(FindImageClip(clip, false));
    std::shared_ptr<Image> image = content ? content->LockImage() : nullptr;
    if (!image)
        return nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // An animating picture goes on without a pixel size and ends with an unbuilt map, while a
    // still one gives no map at all.
    const bool sized = image->GetLoadedSize(pixelWidth, pixelHeight) && pixelWidth > 0 && pixelHeight > 0;
    float logicalWidth = 0.0f;
    float logicalHeight = 0.0f;
    int mapWidth = pixelWidth;
    int mapHeight = pixelHeight;
    if (content->IsAnimating()) {
        logicalWidth = image->GetCelWidth();
        logicalHeight = image->GetCelHeight();
        // A sheet of 512 x 256 pixels with 4 columns and 2 rows gives a cel of 128 x 128. The
        // lower limit of 1 prevents a division by zero.
        mapWidth = pixelWidth / std::max(1, int(content->GetColumns()));
        mapHeight = pixelHeight / std::max(1, int(content->GetRows()));
    } else {
        if (!sized)
            return nullptr;
        logicalWidth = image->GetWidthF();
        logicalHeight = image->GetHeightF();
    }

    auto map = std::make_shared<cImageHitMap>();
    map->SetThreshold(128);
    // GetBits takes its byte count as an int, so the number of four-byte pixels is held to a
    // quarter of the largest int. From here on a failure returns the map unbuilt instead of null,
    // so a non-null result does not prove that pixels were read.
    const size_t words = sized ? size_t(pixelWidth) * size_t(pixelHeight) : 0;
    if (words == 0 || words > size_t(std::numeric_limits<int>::max() / 4))
        return map;
    // The whole sheet is read even when one cel is wanted. The row step passed to the build is
    // therefore that of the sheet: with 512 pixels across it is 2048 bytes, which skips the other
    // cels beside a map only 128 wide.
    std::vector<uint32_t> pixels(words);
    if (!image->GetBits(pixels.data(), static_cast<int>(words * 4)))
        return map;
    // Words are 0xAARRGGBB; on the little-endian machines we build for, the alpha is the fourth byte of each.
    map->Build(reinterpret_cast<const uint8_t*>(pixels.data()) + 3, logicalWidth, logicalHeight, mapWidth, mapHeight, 4,
               pixelWidth * 4);
    return map;
}

void PlayRandomVariants(const std::shared_ptr<Clip>& clip)
{
    // A clip with a picture of its own ends the descent. In a mixed group the children with
    // pictures therefore return at once, and only the others are searched for groups.
    if (!clip || HasImage(clip))
        return;
    const Clip::Children children = clip->GetChildren();
    if (!AllChildrenHaveImages(clip)) {
        for (const auto& child : children)
            PlayRandomVariants(child);
        return;
    }
    // Callbacks left from an earlier run, such as a chain, are removed before the first variant
    // installs its own.
    for (const auto& child : children) {
        child->SetShown(false);
        ClearEndCallback(child);
    }
    PlayFirstVariant(clip);
}

void ResetImageVariants(const std::shared_ptr<Clip>& clip)
{
    if (!clip || HasImage(clip))
        return;
    const Clip::Children children = clip->GetChildren();
    if (!AllChildrenHaveImages(clip)) {
        for (const auto& child : children)
            ResetImageVariants(child);
        return;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        // Leaves the first child shown with no callback on any, so the group no longer switches by
        // itself. Nothing is rewound.
        children[i]->SetShown(i == 0);
        ClearEndCallback(children[i]);
    }
}

void PlayFirstVariant(const std::weak_ptr<Clip>& group)
{
    std::shared_ptr<Clip> clip = group.lock();
    if (!clip)
        return;
    const Clip::Children children = clip->GetChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        const std::shared_ptr<Clip>& child = children[i];
        child->SetShown(i == 0);
        // A lone child has nothing to alternate with. It is shown without a callback and, because
        // of the continue, is not rewound.
        if (children.size() < 2) {
            ClearEndCallback(child);
            continue;
        }
        auto image = ClipContentAsImage(child);
        if (image) {
            // The choice for the end of the animation is made now, as it starts. Values 0 to 3931
            // lie at or below 0.12 and lead to another variant, 3932 cases of 32768 or about 12
            // percent; from 3932 upwards the first variant plays again and draws anew.
            const int r = VariantRandom();
            if (static_cast<float>(r) / 32766.0f > 0.12f)
                image->SetEndCallback([group] { PlayFirstVariant(group); });
            else
                image->SetEndCallback([group] { PlayRandomOtherVariant(group); });
        }
        RewindClipImagesRecursive(child);
    }
}

void PlayRandomOtherVariant(const std::weak_ptr<Clip>& group)
{
    std::shared_ptr<Clip> clip = group.lock();
    if (!clip)
        return;
    const Clip::Children children = clip->GetChildren();
    // With fewer than two children there is no other variant to pick (and no modulo of 0): stay on the first.
    if (children.size() < 2) {
        PlayFirstVariant(group);
        return;
    }
    // The modulo leaves out one child and the added 1 skips the first. With 4 children a random 10
    // gives 10 % 3 + 1 = 2, and the result stays within 1 to 3.
    const size_t other = size_t(VariantRandom()) % (children.size() - 1) + 1;
    for (const auto& child : children) {
        child->SetShown(false);
        ClearEndCallback(child);
    }
    children[other]->SetShown(true);
    // The other variant plays once: its end leads straight back to the first, where the next draw
    // is made.
    if (auto image = ClipContentAsImage(children[other]))
        image->SetEndCallback([group] { PlayFirstVariant(group); });
    RewindClipImagesRecursive(children[other]);
}

namespace {

void ShowChainedVariant(const std::weak_ptr<Clip>& group, size_t index)
{
    const std::shared_ptr<Clip> clip = group.lock();
    if (!clip)
        return;
    const Clip::Children children = clip->GetChildren();
    // This has to precede the modulo, which would otherwise divide by zero if the group has lost
    // its children since the callback was set.
    if (children.empty())
        return;
    // Wraps past the last child: with 3 children, the end of number 2 asks for 3 and gets 0. A
    // lone child gets itself again. The callback captures the wrapped index, so it does not grow
    // from round to round.
    index %= children.size();
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->SetShown(i == index);
        ClearEndCallback(children[i]);
    }
    if (auto image = ClipContentAsImage(children[index]))
        image->SetEndCallback([group, index] { ShowChainedVariant(group, index + 1); });
    // Rewinds the pictures below the child too, so the whole variant starts from its beginning
    // each time it comes round.
    RewindClipImagesRecursive(children[index]);
}

} // namespace

void ChainChildImages(const std::shared_ptr<Clip>& clip)
{
    if (!clip || HasImage(clip))
        return;
    if (!AllChildrenHaveImages(clip)) {
        for (const auto& child : clip->GetChildren())
            ChainChildImages(child);
        return;
    }
    // The group is passed on as a weak reference, and a childless clip that reaches this point is
    // turned away there.
    ShowChainedVariant(clip, 0);
}

} // namespace Nimbo
