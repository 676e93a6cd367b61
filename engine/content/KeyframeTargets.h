#pragma once
// What key-frame animations ask of the image and text contents they drive. The contents implement these beside
// their content base, so the animation can swap images and texts without depending on the content classes.

#include <string>

namespace Nimbo {

class IKeyframeImageTarget
{
public:
    virtual ~IKeyframeImageTarget() = default;
    // Loads the image of that id or path; the cel animation's state and the drawing flags are kept.
    virtual void SetImagePath(const std::string& path) = 0;
    // The size of one cel of the current image; 0 without image.
    virtual float GetCelWidth() const = 0;
    virtual float GetCelHeight() const = 0;
};

class IKeyframeTextTarget
{
public:
    virtual ~IKeyframeTextTarget() = default;
    // Shows the localised text of the key.
    virtual void SetText(const std::string& key) = 0;
    // Shows the text as it is.
    virtual void SetTextW(const std::wstring& text) = 0;
};

} // namespace Nimbo
