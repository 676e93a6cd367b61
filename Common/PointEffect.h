#pragma once
// A floating block of point texts: a copy of a library template placed into its layer, one text line after another
// (a signed value, a localised name, a count), kept on the screen, rising and vanishing or growing and fading. The
// game derives it to name its value kinds.

#include "Renderer/Color.h"

#include <memory>
#include <string>

class IGame;
namespace Nimbo {
class Clip;
}

class TPointEffect
{
public:
    // The whole life of an effect, in seconds of rise time.
    static constexpr float kLifetime = 1.48f;
    // Units per second that a rising effect climbs.
    static constexpr float kRiseSpeed = 35.0f;
    // A zooming effect runs this much faster than a rising one.
    static constexpr float kZoomRate = 1.8f;

    TPointEffect() = default;
    TPointEffect(const TPointEffect&) = delete;
    TPointEffect& operator=(const TPointEffect&) = delete;
    virtual ~TPointEffect();

    virtual void Update(float frameTime);
    virtual bool IsActive() const { return m_active; }
    // A value line, then the localised name of the kind followed by " x " and the count.
    virtual void AddValueAndTextLine(int value, int count, int valueKind, const Nimbo::Color& color);
    virtual void AddValueAndKeyLine(int value, int valueKind, const Nimbo::Color& color);
    virtual void AddValueLine(int value, const Nimbo::Color& color);
    virtual void AddKeyLine(const std::string& key, const Nimbo::Color& color);
    virtual void AddKindLine(int valueKind, const Nimbo::Color& color);
    // Copies "_library.<templateName>" of the level scene into the root layer "<templateName>s" at (x, y).
    // Mode 0 rises, any other mode zooms. False when the template or the layer is missing.
    virtual bool Init(const std::shared_ptr<TPointEffect>& self, const std::shared_ptr<IGame>& game, float x, float y,
                      const std::string& templateName, int mode);
    // The localisation key that names a value kind.
    virtual std::string FormatValue(int valueKind) = 0;
    // Moves the block so that every line lies inside the 1024 x 768 screen.
    virtual void Layout();

    std::shared_ptr<Nimbo::Clip> GetClip() const { return m_clip; }
    float GetTimeLeft() const { return m_timeLeft; }
    int GetLineCount() const { return m_lineCount; }
    int GetMode() const { return m_mode; }

    // "+20" for 20, "0" for 0, "-100" for -100.
    static std::string FormatPoints(int value);

private:
    // Counts the line and hands its text clip (empty when the template has too few lines) coloured to the caller.
    // Empty as well once the effect has released its clip.
    std::shared_ptr<Nimbo::Clip> NextLine(const Nimbo::Color& color);
    void SetValueText(int value, const Nimbo::Color& color);
    void SetKeyText(const std::string& key, const Nimbo::Color& color);
    void ReleaseClip();

    std::shared_ptr<Nimbo::Clip> m_clip;
    float m_timeLeft = 0.0f;
    bool m_active = false;
    int m_lineCount = 0;
    int m_mode = 0;
    std::weak_ptr<TPointEffect> m_self;
    std::weak_ptr<IGame> m_game;
};
