#pragma once
// The dialog that covers the screen while resource groups load in the background: a "ProgressBar" clip
// stretched to the progress and a "Bar" animation shown at the frame between its "Begin" and "End" frames.
// Passive: the application opens and closes it; buttons and keys do nothing.

#include "menus/MenuBase.h"

namespace Nimbo {
class Clip;
}

class TMenuLoading : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    ~TMenuLoading() override;

    void Load() override;
    void Update(float frameTime) override;

    // The frame of an animation whose "Begin" and "End" frames are b and e at a progress p: p is clamped to
    // 0..1, the result truncated toward zero and kept between the two frames.
    static int FrameForProgress(float progress, int begin, int end);

protected:
    // The application's background-load progress.
    virtual float ReadLoadProgress() const;

private:
    // The load progress, clamped to 0..1.
    float Progress() const;

    std::shared_ptr<Nimbo::Clip> m_progressBar;
};
