/*
 * Lets a test run drawing code without a window and then check what it asked for. The overridden
 * setters and draws append to calls through Add; scale and clip are also stored, so their getters
 * return what was set last. Operations not overridden here go to NullRenderer and leave no line.
 * The call list keeps growing, whereas lastImage and the quad lists hold only the latest draw of
 * their kind.
 */
#pragma once
// A renderer that writes down every state change and draw it receives, in order, as short text lines, and keeps
// the records of the latest quad draws. Images it creates take their size from the real file.

#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/NullImage.h"
#include "Renderer/NullRenderer.h"
#include "engine/core/TextUtils.h"

#include <string>
#include <vector>

class SizedImage : public Nimbo::NullImage
{
public:
    // Only the size is kept, and the second path is ignored. A failed decode returns false and
    // leaves width and height as they were.
    bool LoadFile(const std::string& path, const std::string&) override
    {
        Nimbo::DecodedImage decoded = Nimbo::LoadImageFile(path, true);
        if (!decoded)
            return false;
        width = decoded->width;
        height = decoded->height;
        return true;
    }
};

class RecordingRenderer : public Nimbo::NullRenderer
{
public:
    void SetCoordScale(float sx, float sy) override
    {
        scale = Nimbo::NimboVector2(sx, sy);
        // %g drops trailing zeros, so a test expects "scale 1 0.5" for 1.0 and 0.50.
        Add(Nimbo::FormatText("scale %g %g", sx, sy));
    }
    Nimbo::NimboVector2 GetCoordScale() override { return scale; }
    bool IsFullScreen() override { return fullScreen; }
    void SetClipRect(float x, float y, float w, float h) override
    {
        clip.Set(x, y, w, h);
        Add(Nimbo::FormatText("clip %g %g %g %g", x, y, w, h));
    }
    Nimbo::TRect GetClipRect() override { return clip; }
    void SetBlendFunc(int s, int d) override { Add(Nimbo::FormatText("blend %d %d", s, d)); }
    void SetAddressU(int a) override { Add(Nimbo::FormatText("addressU %d", a)); }
    void SetAddressV(int a) override { Add(Nimbo::FormatText("addressV %d", a)); }
    void SetMinFilter(int f) override { Add(Nimbo::FormatText("min %d", f)); }
    void SetMagFilter(int f) override { Add(Nimbo::FormatText("mag %d", f)); }
    void SetPixelSnap(bool on) override { Add(Nimbo::FormatText("snap %d", on)); }
    void DrawRect(float x, float y, float w, float h, uint32_t c) override
    {
        Add(Nimbo::FormatText("rect %g %g %g %g %08x", x, y, w, h, c));
    }
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t c) override
    {
        Add(Nimbo::FormatText("line %g %g %g %g %08x", x1, y1, x2, y2, c));
    }
    void FillRectTransformed(const Nimbo::Matrix3x3& m, float w, float h, uint32_t c) override
    {
        // Only matrix elements 6 and 7 are written, so transforms that differ elsewhere give the
        // same line.
        Add(Nimbo::FormatText("fill at %g %g size %g %g %08x", m.m[6], m.m[7], w, h, c));
    }
    void DrawImageAtEx(Nimbo::Image* image, float x, float y, const ImageDrawParams* p) override
    {
        lastImage = image;
        // Colour and blend are printed whether or not flags marks them as set. The parameters are
        // read unchecked, so p must not be null here.
        Add(Nimbo::FormatText("image %g %g flags %x %08x blend %d", x, y, p->flags, p->colour, p->blend));
    }
    void DrawImageTransformedEx(Nimbo::Image* image, const Nimbo::Matrix3x3& m, const ImageDrawParams* p) override
    {
        lastImage = image;
        Add(Nimbo::FormatText("image at %g %g flags %x %08x src %g %g %g %g", m.m[6], m.m[7], p->flags, p->colour,
                              p->rect[0], p->rect[1], p->rect[2], p->rect[3]));
    }
    void DrawImageQuads(Nimbo::Image* image, const Nimbo::ImageQuad* q, int count) override
    {
        lastImage = image;
        // Copies the records, so they outlive the caller's array; the next call replaces them, and
        // transformedQuads stays untouched.
        quads.assign(q, q + count);
        Add(Nimbo::FormatText("quads %d", count));
    }
    void DrawImageQuadsTransformed(Nimbo::Image* image, const Nimbo::TransformedImageQuad* q, int count) override
    {
        lastImage = image;
        transformedQuads.assign(q, q + count);
        Add(Nimbo::FormatText("tquads %d", count));
    }
    std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<SizedImage>(); }

    void Add(std::string line) { calls.push_back(std::move(line)); }
    // The calls whose text starts with one of the prefixes, in order.
    std::vector<std::string> Only(std::initializer_list<const char*> prefixes) const
    {
        std::vector<std::string> kept;
        // Searching backwards from position 0 can match only at the start: "quads" finds "quads 2"
        // but not "tquads 2".
        for (const auto& call : calls)
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0) {
                    kept.push_back(call);
                    // Without this break a call matching both "image" and "image at" would be
                    // listed twice.
                    break;
                }
        return kept;
    }

    std::vector<std::string> calls;
    Nimbo::NimboVector2 scale{1.0f, 1.0f};
    Nimbo::TRect clip{0, 0, 1024, 768};
    bool fullScreen = false;
    // Not owned: compare the address freely, but dereference it only while the drawn image is
    // alive.
    Nimbo::Image* lastImage = nullptr;
    std::vector<Nimbo::ImageQuad> quads;
    std::vector<Nimbo::TransformedImageQuad> transformedQuads;
};
