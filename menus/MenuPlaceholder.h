#pragma once
// Stands in for a registered screen whose class is not built yet: an empty screen without layout, so that the
// game keeps a screen on its stack and the log says what would have opened. Escape closes it when it is a dialog.

#include "menus/MenuBase.h"

class TMenuPlaceholder : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::string& name, const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    const std::string& GetName() const { return m_name; }
    void OnKey(int code) override;

private:
    std::string m_name;
};
