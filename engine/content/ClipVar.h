#pragma once
// A value carried by a hidden clip ("int", "float", "bool" and "string" elements): one value kept as text,
// integer and float at once, so callers read whichever form they need. Never drawn or updated.

#include "engine/content/ClipContent.h"

#include <cstdint>
#include <string>

namespace Nimbo {

class TClipVar : public TClipContent
{
public:
    explicit TClipVar(bool value);
    explicit TClipVar(int value);
    explicit TClipVar(float value);
    explicit TClipVar(const std::string& value);
    explicit TClipVar(const char* value) : TClipVar(std::string(value ? value : "")) {}
    TClipVar(const TClipVar& other) = default;
    TClipVar& operator=(const TClipVar& other) = default;

    std::shared_ptr<TClipContent> Clone() const override;
    // Nothing of it changes over time: the update walk passes clips that hold only such contents by.
    void Update(float) final {}
    bool HasUpdateWork() const final { return false; }

    std::string text;
    std::int32_t integer = 0;
    float real = 0.0f;
};

} // namespace Nimbo
