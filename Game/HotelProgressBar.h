#pragma once
// The timed bar over a hotel room: the bar clip "Progress.Bar" scaled horizontally by the progress (0 to 1), an
// animated icon "Icon" beside it, and the completion callback that the room runs when the progress is complete.
// The progress is the bar's horizontal scale; the room times it.

#include <functional>
#include <memory>

class IGame;
namespace Nimbo {
class Clip;
}

class THotelProgressBar
{
public:
    using Callback = std::function<void()>;

    // Empty when the clip lacks "Progress.Bar" or "Icon".
    static std::shared_ptr<THotelProgressBar> Create(const std::shared_ptr<IGame>& game,
                                                     const std::shared_ptr<Nimbo::Clip>& clip);
    THotelProgressBar() = default;
    virtual ~THotelProgressBar() = default;
    THotelProgressBar(const THotelProgressBar&) = delete;
    THotelProgressBar& operator=(const THotelProgressBar&) = delete;

    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const;
    // Clamped to [0, 1].
    virtual void SetProgress(float progress);
    virtual float GetProgress() const;
    // The icon's animation rewound and resumed / paused, when it is animating.
    virtual void RestartIcon();
    virtual void PauseIcon();
    virtual bool Init(const std::shared_ptr<THotelProgressBar>& self, const std::shared_ptr<IGame>& game,
                      const std::shared_ptr<Nimbo::Clip>& clip);

    void SetCompletionCallback(const Callback& callback) { m_onComplete = callback; }
    Callback GetCompletionCallback() const { return m_onComplete; }
    const std::shared_ptr<Nimbo::Clip>& GetClip() const { return m_clip; }

private:
    std::weak_ptr<THotelProgressBar> m_self;
    std::weak_ptr<IGame> m_game;
    std::shared_ptr<Nimbo::Clip> m_clip;
    std::shared_ptr<Nimbo::Clip> m_barClip;
    std::shared_ptr<Nimbo::Clip> m_iconClip;
    Callback m_onComplete;
};
