#pragma once
// The credits and the want-sequel question. Everything the credits show and do comes from their layout: their
// buttons act through "next" and "dialog" values. The sequel dialog's "RateButton" sets the main loop's sequel
// flag (kept in memory for this run) and closes the dialog; its other buttons act through their values too.

#include "menus/MenuBase.h"

class TMenuCredits : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
};

class TMenuWantSequelDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
};
