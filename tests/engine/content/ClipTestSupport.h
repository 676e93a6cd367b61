/*
 * Lets tests check what a clip draws, in which order and with which state. A probe registers its
 * own image with the recorder when built, and the recorder uses the image's address to turn each
 * submitted draw back into that probe's label. The probe also keeps what its clip hands it
 * (colour, transform, elapsed seconds), so a test can read those without drawing.
 */
#pragma once
// A drawing context that writes down every primitive it is handed (matrix, source rectangle, colour), and a clip
// content that draws one image cel through it the way the picture contents do: centred on the clip's origin, in
// its own colour times the colour the clip hands down.

#include "Renderer/Graphics.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/NullImage.h"
#include "engine/content/ClipContent.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Matrix3x3.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct DrawCall
{
    std::string label;
    Nimbo::Matrix3x3 matrix;
    float source[4] = {0, 0, 0, 0};
    uint32_t colour = 0;
};

class RecordingGraphics : public Nimbo::Graphics
{
public:
    void SubmitImageTransformed(const std::shared_ptr<Nimbo::Image>& image, const Nimbo::Matrix3x3& transform,
                                const ImageDrawParams& params) override
    {
        DrawCall call;
        // The count comes first because operator[] on the map would insert an empty label for an
        // unregistered image; such images record as "?".
        call.label = labels.count(image.get()) ? labels[image.get()] : "?";
        call.matrix = transform;
        for (int i = 0; i < 4; ++i)
            call.source[i] = params.rect[i];
        call.colour = params.colour;
        calls.push_back(call);
    }
    // Where each call put the origin of what it drew.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> names;
        for (const DrawCall& call : calls)
            names.push_back(call.label);
        return names;
    }

    std::map<const Nimbo::Image*, std::string> labels;
    std::vector<DrawCall> calls;
};

class ProbeContent : public Nimbo::TRenderable
{
public:
    ProbeContent(std::string label_, RecordingGraphics* graphics, float width_ = 20, float height_ = 10)
        : label(std::move(label_)), width(width_), height(height_)
    {
        // The member initialisers have run by now, so the image exists. With null graphics nothing
        // is registered.
        if (graphics)
            graphics->labels[image.get()] = label;
    }

    std::shared_ptr<Nimbo::TClipContent> Clone() const override
    {
        if (!copyable)
            return nullptr;
        // The member-wise copy shares the image pointer, so draws of the clone carry the
        // original's label; its counters and log pointer carry over too.
        auto copy = std::make_shared<ProbeContent>(*this);
        copy->cloned = true;
        return copy;
    }
    void Draw(Nimbo::Graphics& graphics, const Nimbo::Matrix3& matrix) override
    {
        graphics.SetColor(Nimbo::ColorMultiply(ownColor, inherited));
        // Draws with the matrix passed in, not the stored world.
        graphics.DrawImageTransformedSrc(image, matrix, Nimbo::TRect(source[0], source[1], width, height), 0, 0);
    }
    void SetInheritedColor(const Nimbo::Color& colour) override { inherited = colour; }
    void Update(float seconds) override
    {
        updated += seconds;
        // Probes given the same log show their update order in it.
        if (log)
            log->push_back(label);
    }
    void SetTransform(const Nimbo::Matrix3& matrix) override
    {
        world = matrix;
        ++transforms;
    }
    bool TakesTransform() const override { return true; }
    bool HitTestContent(float x, float y) const override
    {
        // Edges count as hits: at the default 20 by 10, (10, 5) is inside and (10.5, 0) is not.
        return std::fabs(x) <= width / 2 && std::fabs(y) <= height / 2;
    }

    std::string label;
    float width, height;
    float source[2] = {0, 0};
    std::shared_ptr<Nimbo::Image> image = std::make_shared<Nimbo::NullImage>();
    Nimbo::Color ownColor{255, 255, 255, 255};
    Nimbo::Color inherited{255, 255, 255, 255};
    Nimbo::Matrix3 world;
    int transforms = 0;
    float updated = 0;
    bool copyable = true;
    bool cloned = false;
    // Not owned, so the vector must outlive updates of the probe and its clones.
    std::vector<std::string>* log = nullptr;
};
