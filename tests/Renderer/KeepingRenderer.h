#pragma once
// A recording renderer with render targets, and a window frame that can be kept and shown again as a back end
// keeps it: only the frame presented last, and only until a window frame begins. It writes down the frame
// structure ("begin back", "end back", "begin window", "present", "present again") among the other calls.
#include "RecordingRenderer.h"

class KeepingRenderer : public RecordingRenderer
{
public:
    bool SetRenderTarget(Nimbo::Image* target) override
    {
        toWindow = !target;
        return true;
    }
    bool BeginFrame() override
    {
        Add(toWindow ? "begin window" : "begin back");
        if (toWindow)
            kept = false;
        return true;
    }
    bool EndFrame() override
    {
        Add(toWindow ? "present" : "end back");
        if (toWindow) {
            kept = keepNext && canKeep;
            keepNext = false;
        }
        return true;
    }
    void KeepNextFrame() override { keepNext = true; }
    bool PresentKeptFrame() override
    {
        if (kept)
            Add("present again");
        return kept;
    }
    bool SupportsRenderTargets() override { return true; }

    bool toWindow = true, keepNext = false, kept = false, canKeep = true;
};
