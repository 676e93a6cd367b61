#pragma once
// The colour that rooms, their doors, guests, intruders and visitors carry; matching kinds earn bonuses.

#include "Renderer/Color.h"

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
    explicit TColorKind(int kind) : m_kind(kind) {}

    // Stored unchanged: an unknown kind simply shows white.
    void Set(int kind) { m_kind = kind; }
    int Get() const { return m_kind; }
    bool Equals(const TColorKind& other) const { return m_kind == other.m_kind; }
    bool operator==(const TColorKind& other) const { return Equals(other); }
    bool operator!=(const TColorKind& other) const { return !Equals(other); }

    // The display colour, opaque.
    Nimbo::Color ToColor() const;

    // The names used in level files, compared exactly; anything else is white.
    static TColorKind Parse(const std::string& name);
    // One of the five real colours from the shared generator; white is never drawn.
    static TColorKind Random();

private:
    int m_kind = kWhite;
};
