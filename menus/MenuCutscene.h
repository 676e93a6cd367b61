#pragma once
// The cut-scene screen as the menu manager reaches it. Playing cut-scenes is not built yet: the screen marks the
// stage's cut-scene as shown and goes on to the stored next screen at its first update, as a skipped cut-scene
// would.

#include "menus/MenuBase.h"

class TMenuCutscene : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    // The file and its kind: 1 before a stage, 2 after it.
    virtual void SetCutscene(const std::string& file, int kind);
    const std::string& GetFile() const { return m_file; }
    int GetKind() const { return m_kind; }

    void Update(float frameTime) override;

private:
    std::string m_file;
    int m_kind = 0;
    bool m_done = false;
};
