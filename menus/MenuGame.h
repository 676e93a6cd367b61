#pragma once
// The base of the game screens: a menu screen without a layout file, whatever path it is given.

#include "menus/MenuBase.h"

class TMenuGame : public TMenuBase
{
public:
    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    void Load() override { TMenuBase::Load(); }
};
