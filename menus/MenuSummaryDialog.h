#pragma once
// The briefing before a shift and the summary after it: one dialog class over two layouts. It holds no game logic:
// the level that opens it fills the panels of its scene and binds its buttons. While it is open it keeps the level
// beneath it running, since a covered game screen is not updated by the widget tree.

#include "menus/MenuBase.h"

class TMenuSummaryDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    // The dialog's own update, then the running game's screen with the same frame time.
    void Update(float frameTime) override;
};
