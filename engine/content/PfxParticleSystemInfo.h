#pragma once
// The stored description of one particle emitter, as particle description archives hold it.

#include "engine/core/Point.h"

#include <string>
#include <vector>

namespace Pfx {

struct pfxColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    bool operator==(const pfxColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct pfxVector
{
    float x = 0.0f;
    float y = 0.0f;

    pfxVector() = default;
    pfxVector(float px, float py) : x(px), y(py) {}

    // Scales to unit length with the fast inverse square root.
    void Normalize();
    // The vector's own angle, atan2 (y, x).
    float AngleTo() const;
    // The angle between both directions.
    float AngleTo(const pfxVector& other) const;

    bool operator==(const pfxVector& o) const { return x == o.x && y == o.y; }
};

// Four floats through the magic-constant estimate and one Newton step; close to 1 / sqrt (x).
float FastInverseSqrt(float x);

struct TPfxParticleSystemInfo
{
    std::string mTextureName;
    float nEmission = 0.0f;
    float fLifetime = 0.0f;
    float fParticleLifeMin = 0.0f;
    float fParticleLifeMax = 0.0f;
    float fDirection = 0.0f;
    float fSpread = 0.0f;
    bool bRelative = false;
    float fSpeedMin = 0.0f;
    float fSpeedMax = 0.0f;
    float fGravityMin = 0.0f;
    float fGravityMax = 0.0f;
    float fRadialAccelMin = 0.0f;
    float fRadialAccelMax = 0.0f;
    float fTangentialAccelMin = 0.0f;
    float fTangentialAccelMax = 0.0f;
    float fSizeStart = 0.0f;
    float fSizeEnd = 0.0f;
    float fSizeVar = 0.0f;
    float fSpinStart = 0.0f;
    float fSpinEnd = 0.0f;
    float fSpinVar = 0.0f;
    pfxColor m_colors[4];
    float m_colTimePeriods[2] = {0.0f, 0.0f};
    int m_colorsActive = 0;
    float fColorVar = 0.0f;
    float fAlphaVar = 0.0f;
    bool mbAdditiveBlend = false;
    pfxVector vecLocation;
    std::vector<Nimbo::TPoint> mPolygonClipPoints;
    std::vector<Nimbo::TPoint> mWayPoints;
    int mPlayMode = 0;
    float mPlayTime = 0.0f;
    int m_emiterShape = 0;
    float m_shapeSizeA = 0.0f;
    float m_shapeSizeB = 0.0f;
    std::string m_soundStartPath;
    std::string m_soundEndPath;
    bool m_loopedSound = false;
    float m_delaySoundStart = 0.0f;
};

// The class version that current archives carry.
constexpr unsigned kPfxInfoVersion = 5;

} // namespace Pfx
