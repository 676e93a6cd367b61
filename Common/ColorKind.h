#pragma once
// The colour that rooms, their doors and the characters carry: six kinds whose matches earn bonuses. A plain
// value passed around by copy.

#include "Renderer/Color.h"

#include <cstdint>
#include <string>

class TColorKind
{
public:
    enum
    {
        kWhite = 0,
        kRed = 1,
        kGreen = 2,
        kBlue = 3,
        kYellow = 4,
        kCyan = 5
    };

    TColorKind() = default;
    explicit TColorKind(int32_t kind) : m_kind(kind) {}

    // Stored as given: values outside the six show as white.
    void Set(int32_t kind) { m_kind = kind; }
    int32_t Get() const { return m_kind; }
    bool Equals(const TColorKind& other) const { return m_kind == other.m_kind; }
    bool operator==(const TColorKind& other) const { return Equals(other); }
    bool operator!=(const TColorKind& other) const { return !Equals(other); }

    Nimbo::Color ToColor() const;
    // The configuration files' names, case-sensitive; anything else is white.
    static TColorKind Parse(const std::string& name);
    // One of the five real colours (never white), from the process-wide generator.
    static TColorKind Random();

private:
    int32_t m_kind = kWhite;
};
