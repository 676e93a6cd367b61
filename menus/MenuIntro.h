#pragma once
// The first screen: a slide show of full-screen pictures that fade in from black, stay and fade out, one after
// the other, then the main menu. The slides are the layout scene's struct variables "Slide00" to "Slide99".

#include "Renderer/Color.h"
#include "menus/MenuBase.h"

#include <memory>
#include <vector>

namespace Nimbo {
class Clip;
class Image;
class TButton;
} // namespace Nimbo

class TMenuIntro : public TMenuBase
{
public:
    struct TSlide
    {
        float fadeIn = 0.0f;
        float fadeOut = 0.0f;
        float hold = 1.0f;
        std::shared_ptr<Nimbo::Clip> clip;
        bool skippable = true;
        std::shared_ptr<Nimbo::Image> image;
        Nimbo::Color background{0, 0, 0, 255};
    };

    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    ~TMenuIntro() override;

    void Load() override;
    void Update(float frameTime) override;
    void Draw(Nimbo::Graphics& graphics) override;
    // Its own fill changes only with its size; the fades, the background and the slides shown change the scene's
    // pictures, which mark their changes (a colour set again unchanged marks none, so a slide that holds still is
    // shown from the kept frame).
    bool MarksDrawChanges() const override { return true; }
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    std::shared_ptr<TSlide> GetCurrentSlide() const;
    // 1 leaves the fader transparent, 0 makes it opaque black.
    void SetFade(float v);
    void SetBackgroundColor(const Nimbo::Color& color);
    // Leaves a skippable slide, or one whose whole time has passed.
    void NextSlide();
    void Finish();

    // A variable of this name is a slide: "Slide" and two characters that read as a number.
    static bool IsSlideName(const std::string& name);

    const std::vector<std::shared_ptr<TSlide>>& GetSlides() const { return m_slides; }
    int GetSlideIndex() const { return m_slideIndex; }
    float GetSlideTime() const { return m_slideTime; }

protected:
    std::shared_ptr<Nimbo::TButton> m_skipButton;
    std::vector<std::shared_ptr<TSlide>> m_slides;
    std::shared_ptr<Nimbo::Clip> m_background;
    std::shared_ptr<Nimbo::Clip> m_fader;
    int m_slideIndex = 0;
    float m_slideTime = 0.0f;
};
