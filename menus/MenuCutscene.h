#pragma once
// The story cut-scenes between stages. A cut-scene file is a scene whose root clip "Slides" holds one clip per
// slide; a slide's first key-frame animation plays while it is shown, its named frame "finish" moves on to the
// next slide and its "next" frames are stop points for the jump buttons. The player pages forward and back, jumps
// inside a slide, skips, and at the end goes on to the application's next screen (after the last stage's closing
// cut-scene with the credits over it). The file and its kind are given before the screen is loaded.

#include "menus/MenuBase.h"

#include <memory>
#include <string>

namespace Nimbo {
class Clip;
class TTimeAnimation;
} // namespace Nimbo

class TMenuCutscene : public TMenuBase
{
public:
    // The kinds of cut-scene: none, before a stage, after a stage.
    enum EKind
    {
        kNone = 0,
        kIntro = 1,
        kOutro = 2
    };

    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    ~TMenuCutscene() override;

    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    void Load() override;
    void GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    virtual void SetCutscene(const std::string& file, int kind);
    // Shows the slide (-1 or an index out of range: none) and sets the buttons.
    virtual void GotoSlide(int index);
    // Bound to the named frame "finish" of the slide shown.
    virtual void OnSlideFinished();
    // Leaves the cut-scene for the next screen.
    virtual void Finish();

    // Advances every key-frame animation in the clip's tree by the frames and stops the sounds they drive.
    static void AdvanceClipTree(const std::shared_ptr<Nimbo::Clip>& clip, int frames);
    // The clip's own animation, else the first one among its children, depth first.
    static std::shared_ptr<Nimbo::TTimeAnimation> FindFirstAnimation(const std::shared_ptr<Nimbo::Clip>& clip);

    const std::string& GetFile() const { return m_slideFile; }
    int GetKind() const { return m_kind; }
    int GetSlideIndex() const { return m_slideIndex; }
    int GetSlideCount() const { return m_slideCount; }

private:
    std::shared_ptr<Nimbo::Clip> SlidesClip() const;
    std::shared_ptr<Nimbo::Clip> SlideClip(int index) const;
    void SetButtonShown(const char* name, bool shown);
    void Report(const char* action) const;
    // Moves on from the current slide: a jump to the named frame ahead, else the next slide (a jump button ends
    // the cut-scene on the last slide).
    void JumpOrForward(const std::string& frameName, bool jumpButton);

    int m_slideIndex = -1;
    int m_slideCount = 0;
    bool m_continueMode = false;
    std::string m_slideFile;
    int m_kind = kNone;
};
