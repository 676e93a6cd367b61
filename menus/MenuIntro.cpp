/*
 * Plays the opening slide show from data in the layout scene. Loading turns the matching scene
 * variables into an ordered list of slides, each with its own clip, and finds the shared fader and
 * background clips. Each update then adds to the current slide's time, derives the fade from it
 * and moves on when the time is used up; clicks and keys take the same way forward, so the
 * skipping rule sits in one place. An index past the last slide means the show is over, and the
 * next active update asks for the main menu.
 */
#include "menus/MenuIntro.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/MathF.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

const Nimbo::Color kBlack(0, 0, 0, 255);
const Nimbo::Color kWhite(255, 255, 255, 255);

// Lets layout text match whatever its case and outer blanks: " White " becomes "white". Text of
// blanks alone gives an empty string.
std::string TrimmedLower(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string trimmed = text.substr(first, last - first + 1);
    std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return trimmed;
}

// "nan" or "inf" would hold a slide that cannot be skipped for ever: such a time takes its default.
void ReadTime(const Nimbo::Variable& variable, const char* field, float& out, float defaultValue)
{
    variable.GetFloat(field, out, defaultValue);
    if (!std::isfinite(out))
        out = defaultValue;
}

std::shared_ptr<Nimbo::Image> SlidePicture(const std::string& name)
{
    auto resources = Nimbo::System::GetResourceManager();
    if (!resources || name.empty())
        return {};
    // A picture the resource manager already holds is reused; any other is loaded outside its
    // cache.
    auto image = resources->HasImage(name) ? resources->GetImage(name) : resources->LoadImageUncached(name);
    // A file that could not be read comes back as the resource manager's stand-in picture: no picture.
    if (image && image->IsStandIn())
        return {};
    return image;
}

} // namespace

std::shared_ptr<TMenuBase> TMenuIntro::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                      const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuIntro>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

TMenuIntro::~TMenuIntro()
{
    m_fader.reset();
    m_background.reset();
    m_slides.clear();
    m_skipButton.reset();
}

// Both characters must be consumed: "Slide07" passes, while "Slide7x" stops after the 7 and fails,
// as does "Slide7" by its length.
bool TMenuIntro::IsSlideName(const std::string& name)
{
    if (name.size() != 7 || name.compare(0, 5, "Slide") != 0)
        return false;
    int number = 0;
    const char* digits = name.data() + 5;
    const auto [end, error] = std::from_chars(digits, digits + 2, number);
    return error == std::errc() && end == digits + 2;
}

void TMenuIntro::Load()
{
    TMenuBase::Load();
    m_skipButton = FindButtonByName("SkipButton");
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    auto slidesClip = root ? root->FindChild("Slides") : nullptr;

    m_slides.clear();
    if (m_scene) {
        // The scene keeps its variables ordered by name.
        for (const auto& [name, variable] : m_scene->GetVariables()) {
            // With two digits in each name, name order is also show order: "Slide02" comes before
            // "Slide10".
            if (!variable || !variable->fields || !IsSlideName(name))
                continue;
            auto slide = std::make_shared<TSlide>();
            ReadTime(*variable, "in", slide->fadeIn, 0.0f);
            ReadTime(*variable, "out", slide->fadeOut, 0.0f);
            ReadTime(*variable, "hold", slide->hold, 1.0f);
            variable->GetBool("skippable", slide->skippable, true);
            bool silent = false;
            variable->GetBool("silent", silent, false);
            char clipName[16];
            // Clips are numbered by position in the list, not by variable name: if only "Slide00"
            // and "Slide05" are accepted, their clips are "Slide00" and "Slide01".
            std::snprintf(clipName, sizeof clipName, "Slide%02d", static_cast<int>(m_slides.size()));
            slide->clip = Nimbo::Clip::CreateDetached(clipName);
            std::string background;
            // Black is the fallback for every text other than "white".
            if (variable->GetString("background", background, std::string()))
                slide->background = TrimmedLower(background) == "white" ? kWhite : kBlack;
            std::string imageName;
            // A variable without an "image" field makes no slide, even when it is marked silent.
            if (!variable->GetString("image", imageName, std::string()))
                continue;
            slide->image = SlidePicture(imageName);
            if (slide->image) {
                slide->clip->RemoveAllChildren();
                auto picture =
                    slide->clip->CreateChildByValue(std::make_shared<Nimbo::TImageExRenderable>(slide->image), "Image");
                if (picture)
                    picture->SetWorldPosition(1024.0f / 2.0f, 768.0f / 2.0f);
            } else if (!silent) {
                // A picture that cannot be had drops the slide, unless "silent" is set: then the
                // slide keeps its place and times and shows the background alone.
                continue;
            }
            // The list is still empty for the first accepted slide, so that one starts visible and
            // the later ones wait hidden for NextSlide.
            slide->clip->SetShown(m_slides.empty());
            if (slidesClip)
                slidesClip->AddChild(slide->clip);
            m_slides.push_back(slide);
        }
    }
    m_fader = root ? root->FindChild("Fader") : nullptr;
    m_background = root ? root->FindChild("Background") : nullptr;
    m_slideIndex = 0;
    m_slideTime = 0.0f;
}

// An empty result is the sign that the show has ended, or that no slide was loaded.
std::shared_ptr<TMenuIntro::TSlide> TMenuIntro::GetCurrentSlide() const
{
    if (m_slideIndex < 0 || m_slideIndex >= static_cast<int>(m_slides.size()))
        return {};
    return m_slides[static_cast<size_t>(m_slideIndex)];
}

void TMenuIntro::Update(float frameTime)
{
    TMenuBase::Update(frameTime);
    // While a dialog covers it (the loading screen at start-up, the quit question) the show waits: its slides
    // would pass unseen, and its end would close that dialog unanswered on the way to the main menu.
    if (!IsShown() || IsInputDisabled())
        return;
    auto slide = GetCurrentSlide();
    if (!slide) {
        Finish();
        SetBackgroundColor(kBlack);
        return;
    }
    SetBackgroundColor(slide->background);
    // Time counts only in updates that get past the check above, so a covered slide resumes where
    // it stopped.
    m_slideTime += frameTime;
    const float t1 = slide->fadeIn;
    const float t2 = slide->fadeIn + slide->hold;
    // With fade-in 1, hold 2 and fade-out 1 the limits are 1, 3 and 4: at 0.5 the fade is 0.5,
    // from 1 to 3 it is full, at 3.25 it is 0.75, and from 4 on the slide is left. The division by
    // the fade-out is reached only between the last two limits, so it is never by zero.
    const float t3 = slide->fadeIn + slide->hold + slide->fadeOut;
    if (t1 != 0.0f && m_slideTime < t1)
        SetFade(m_slideTime / t1);
    else if (t2 != 0.0f && m_slideTime < t2)
        SetFade(1.0f);
    else if (t3 != 0.0f && m_slideTime < t3)
        SetFade(1.0f - (m_slideTime - t2) / slide->fadeOut);
    else
        NextSlide();
}

void TMenuIntro::Draw(Nimbo::Graphics& graphics)
{
    // The whole screen is filled first, so parts the scene leaves uncovered come out black.
    graphics.SetColor(kBlack);
    graphics.FillRect(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
    TMenuBase::Draw(graphics);
}

void TMenuIntro::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (button && button == m_skipButton)
        NextSlide();
}

void TMenuIntro::OnKey(int code)
{
    if (code == 32)
        NextSlide();
}

void TMenuIntro::SetFade(float v)
{
    if (!m_fader)
        return;
    // The fader lies over the picture, so its opacity is the reverse of the fade: 0.5 gives 127
    // after truncation and an alpha of 128. Clamping keeps the alpha within 0 to 255.
    const int t = static_cast<int>(Nimbo::ClampFloat(v * 255.0f, 0.0f, 255.0f));
    Nimbo::SetClipColorRecursive(m_fader, Nimbo::Color(0, 0, 0, 255 - t));
}

void TMenuIntro::SetBackgroundColor(const Nimbo::Color& color)
{
    Nimbo::SetClipColorRecursive(m_background, color);
}

void TMenuIntro::NextSlide()
{
    auto slide = GetCurrentSlide();
    if (!slide)
        return;
    // The comparison is strict: an unskippable slide whose time exactly equals its total stays for
    // one more update.
    if (!slide->skippable && !(m_slideTime > slide->fadeIn + slide->fadeOut + slide->hold))
        return;
    if (slide->clip)
        slide->clip->SetShown(false);
    // The index may step one past the end; no clip is shown then, and Update finishes the show.
    ++m_slideIndex;
    m_slideTime = 0.0f;
    if (auto next = GetCurrentSlide(); next && next->clip)
        next->clip->SetShown(true);
}

void TMenuIntro::Finish()
{
    auto app = GetApplication();
    // Without a manager nothing happens here, and as the index stays past the end, the next active
    // update tries again.
    if (auto manager = app ? app->GetMenuManager() : nullptr)
        manager->SwitchTo(ID_MAIN);
}
