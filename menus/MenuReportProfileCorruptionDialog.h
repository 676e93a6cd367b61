#pragma once
// Tells the player that some profiles could not be read (their files are kept). "OKButton" or Escape (when the
// menu manager allows it) closes it.

#include "menus/MenuBase.h"

class TMenuReportProfileCorruptionDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;
};
