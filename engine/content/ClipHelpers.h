#pragma once
// Free functions through which buttons, menus, HUDs, characters and items reach clip contents: texts (with their
// shadow copies), colours and blending, cel animations with one-shot end callbacks, groups of alternative
// animations played at random, and hit maps from a clip's picture. Every function accepts an empty clip and then
// does nothing (or answers empty or zero).

#include "engine/content/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Nimbo {

class Clip;
class Color;
class Font;
class Scene;
class TImageExRenderable;
class TTimeAnimation;
class cImageHitMap;

// The names that mark a text clip's shadow siblings: the clip's name followed by one of these.
extern const char* const kTextShadowSuffixes[9];

std::shared_ptr<TTimeAnimation> ClipContentAsAnimation(const std::shared_ptr<Clip>& clip);
// The animation of the clip two levels up, when the parent's name begins with "PIVOT_".
std::shared_ptr<TTimeAnimation> GetPivotedAnimation(const std::shared_ptr<Clip>& clip);

// The width of the whole text in its font, as stored (no unescaping, no line split); 0 without a text or font.
float GetClipTextWidth(const std::shared_ptr<Clip>& clip);
// Unescaped, split at line feeds, lines trimmed: (widest line, font height x lines); (0, 0) without a font.
std::pair<float, float> MeasureTextSize(const Font* font, const std::wstring& text);

// The clip followed by its shadow siblings, in the order the text setters below set them; empty without a clip.
std::vector<std::shared_ptr<Clip>> ClipAndTextShadows(const std::shared_ptr<Clip>& clip);
// True when the clip and each of its shadows given (as ClipAndTextShadows lists them) either hold no text or hold
// exactly this one: setting it would change nothing.
bool ClipsShowText(const std::vector<std::shared_ptr<Clip>>& clips, std::wstring_view text);
void SetClipTextWNoShadow(const std::shared_ptr<Clip>& clip, const std::wstring& text);
void SetClipTextW(const std::shared_ptr<Clip>& clip, const std::wstring& text);
void SetClipText(const std::shared_ptr<Clip>& clip, const std::string& utf8);
void SetClipTextKeyNoShadow(const std::shared_ptr<Clip>& clip, const std::string& key);
void SetClipTextKey(const std::shared_ptr<Clip>& clip, const std::string& key);
// The clip at the path below the scene's "_root".
void SetChildTextW(const std::shared_ptr<Scene>& scene, const std::string& path, const std::wstring& text);
void SetChildText(const std::shared_ptr<Scene>& scene, const std::string& path, const std::string& utf8);
void SetChildTextKey(const std::shared_ptr<Scene>& scene, const std::string& path, const std::string& key);

// The content shows exactly this colour (own colour := it, inherited := white) until the clip's own colour next
// hands itself down.
void SetClipColor(const std::shared_ptr<Clip>& clip, const Color& color);
void SetClipColorRecursive(const std::shared_ptr<Clip>& clip, const Color& color);
// Puts alpha x 255 into both the inherited and the own colour, so what draws has A x A / 255.
void SetClipAlpha(const std::shared_ptr<Clip>& clip, float alpha);
void SetClipAlphaRecursive(const std::shared_ptr<Clip>& clip, float alpha);
void SetClipAdditive(const std::shared_ptr<Clip>& clip, bool additive);
void SetClipAdditiveRecursive(const std::shared_ptr<Clip>& clip, bool additive);
// Tints the pictures of image groups (clips whose children all carry pictures) through their inherited colour.
void SetImageGroupColor(const std::shared_ptr<Clip>& clip, const Color& color);

bool IsClipImageAnimating(const std::shared_ptr<Clip>& clip);
void RestartClipImage(const std::shared_ptr<Clip>& clip);
void PauseClipImage(const std::shared_ptr<Clip>& clip);
// Every animating picture of the tree back to its start, then paused or running.
void RestartClipImages(const std::shared_ptr<Clip>& clip, bool pause);
void RewindClipImagesRecursive(const std::shared_ptr<Clip>& clip);
void ClearClipImageCallback(const std::shared_ptr<Clip>& clip);
void ClearClipImageCallbacks(const std::shared_ptr<Clip>& clip);
// Restarts the clip's animating picture and runs the function once when it ends; without an animating picture
// the function runs at once, so the caller's continuation always runs.
void RestartClipImageWithCallback(const std::shared_ptr<Clip>& clip, std::function<void()> function);
// The end callback that the restart installs: clears itself, then runs the function; nothing once the picture
// is gone.
void RunOnceAtImageEnd(const std::weak_ptr<TImageExRenderable>& image, const std::function<void()>& function);

// Depth first, the clip before its children: the first clip with a picture (an animating one with the flag).
std::shared_ptr<Clip> FindImageClip(const std::shared_ptr<Clip>& clip, bool animatingOnly);
void ForEachImageClip(const std::shared_ptr<Clip>& clip, const std::function<void(const std::shared_ptr<Clip>&)>& f);
// A hit map (threshold 128) of the first picture in the tree; an animating picture gives its top-left cel.
std::shared_ptr<cImageHitMap> CreateClipHitMap(const std::shared_ptr<Clip>& clip);

// Random variants: an image group shows its first child and, when that ends, now and then one other child once.
void PlayRandomVariants(const std::shared_ptr<Clip>& clip);
void ResetImageVariants(const std::shared_ptr<Clip>& clip);
// Image groups of the tree play their children one after the other: the first shown, and at each end of its
// animation the next one (after the last, the first again).
void ChainChildImages(const std::shared_ptr<Clip>& clip);
void PlayFirstVariant(const std::weak_ptr<Clip>& group);
void PlayRandomOtherVariant(const std::weak_ptr<Clip>& group);

} // namespace Nimbo
