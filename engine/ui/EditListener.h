#pragma once
// What an edit field reports to its owner: Enter, and the vetoes on keys, characters and whole edits.

#include <string>

namespace Nimbo {

class EditListener
{
public:
    virtual ~EditListener() = default;

    virtual void OnEditEnter(int /*fieldId*/, const std::wstring& /*text*/) {}
    virtual bool AcceptKey(int /*fieldId*/, int /*code*/) { return true; }
    virtual bool AcceptChar(int /*fieldId*/, char16_t /*character*/) { return true; }
    // The flag is the listener's to set; the field ignores it.
    virtual bool AcceptText(int /*fieldId*/, const std::wstring& /*newText*/, bool& flag)
    {
        flag = true;
        return true;
    }
};

} // namespace Nimbo
