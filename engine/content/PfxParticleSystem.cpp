/*
 * Simulates and draws one particle emitter. Loading fills the description, then looks up the
 * texture and sound ids from it; firing resets the emission clock, and Update cuts elapsed time
 * into fixed steps. A step handles the delayed fire, the start sound and the lifetime, then moves
 * the live particles and emits new ones into the same vector, of which the first m_liveCount
 * records count. Rendering turns those records into quads. m_age doubles as a state: -2 means not
 * emitting, -1 emitting without end, and 0 or more the seconds since firing, while infinite
 * systems stop by m_finished instead.
 */
#include "engine/content/PfxParticleSystem.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "Renderer/ImageQuad.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/PfxInfoReader.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/PathUtils.h"
#include "engine/core/Random.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace Pfx {

namespace {

std::uint32_t g_randomState = 0;
bool g_randomSeeded = false;

constexpr float kPi = 3.14159265358979f;
// Beyond this much unsimulated time a float accumulator no longer counts down step by step.
constexpr float kMaxBacklogSeconds = 3600.0f;

// The negated test sends NaN to 0 along with negatives, as casting it to an integer would be
// undefined. The fraction is cut off: 0.5 gives 127.5 and so 127.
std::uint32_t ChannelByte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float ColorChannel(const pfxColor& c, int channel)
{
    switch (channel) {
    case 0:
        return c.r;
    case 1:
        return c.g;
    case 2:
        return c.b;
    default:
        return c.a;
    }
}

// Old tools stored full paths to their sound files; only the part inside the game's data folder is kept.
std::string SoundPath(const std::string& stored)
{
    // The match is case-sensitive and needs backslashes: C:\work\data\Game\sfx\a.ogg becomes
    // sfx\a.ogg, and a path without the marker passes unchanged.
    static const std::string kMarker = "\\data\\Game\\";
    const std::size_t at = stored.find(kMarker);
    if (at == std::string::npos)
        return stored;
    return stored.substr(at + kMarker.size(), 1000);
}

std::string ForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

void ParticleRandomSeed(std::uint32_t seed)
{
    g_randomState = seed != 0 ? seed : Nimbo::RandomNext();
    g_randomSeeded = true;
}

float ParticleRandomFloat(float min, float max)
{
    // The state steps as a linear congruential generator that wraps at 32 bits. Its upper 16 bits
    // give 0 to 65535, so both ends can occur: with min 2 and max 4, 65535 gives 4.
    g_randomState = g_randomState * 214013u + 2531011u;
    return min + (max - min) * static_cast<float>(g_randomState >> 16) / 65535.0f;
}

pfxParticleSystem::pfxParticleSystem()
{
    // The first system seeds the generator, unless a caller has seeded it already: a seed given before any system
    // exists is kept, so that a seeded run repeats.
    if (!g_randomSeeded)
        ParticleRandomSeed(0);
}

// A field added to the class must be added here as well, or copies silently start with its
// default. Copies share m_startSound, so pausing one pauses the sound of the other.
pfxParticleSystem::pfxParticleSystem(const pfxParticleSystem& other)
    : m_paused(other.m_paused), m_finished(other.m_finished), m_transform(other.m_transform), m_name(other.m_name),
      m_optional(other.m_optional), m_infinite(other.m_infinite), m_startSoundId(other.m_startSoundId),
      m_endSoundId(other.m_endSoundId), m_startSound(other.m_startSound), m_endSound(other.m_endSound),
      m_soundTimer(other.m_soundTimer), m_info(other.m_info), m_texture(other.m_texture), m_folder(other.m_folder),
      m_accumulator(other.m_accumulator), m_scale(other.m_scale), m_age(other.m_age),
      m_emissionRemainder(other.m_emissionRemainder), m_fireDelay(0.0f), m_fireX(other.m_fireX), m_fireY(other.m_fireY),
      m_previousX(other.m_previousX), m_previousY(other.m_previousY), m_liveCount(other.m_liveCount),
      m_particles(other.m_particles)
{
    std::copy(other.m_own, other.m_own + 4, m_own);
    std::copy(other.m_inherited, other.m_inherited + 4, m_inherited);
    std::copy(other.m_combined, other.m_combined + 4, m_combined);
    if (!g_randomSeeded)
        ParticleRandomSeed(0);
}

pfxParticleSystem::~pfxParticleSystem() = default;

bool pfxParticleSystem::LoadFromFile(const std::string& path, bool resolveTexture)
{
    const std::size_t slash = path.find_last_of("/\\");
    // A file in the top folder gets an empty folder, not "\" (which would make its texture path absolute).
    m_folder = slash == std::string::npos ? std::string() : path.substr(0, slash) + "\\";
    if (!pfxInfoReader::LoadFile(path, m_info))
        return false;
    if (resolveTexture)
        ResolveTexture();
    m_previousX = m_info.vecLocation.x;
    m_previousY = m_info.vecLocation.y;
    ResolveSounds();
    return true;
}

void pfxParticleSystem::SetInfo(const TPfxParticleSystemInfo& info)
{
    m_info = info;
    m_previousX = m_info.vecLocation.x;
    m_previousY = m_info.vecLocation.y;
}

bool pfxParticleSystem::ResolveTexture()
{
    auto resources = Nimbo::System::GetResourceManager();
    if (!resources || m_info.mTextureName.empty())
        return false;
    // A picture that could not be read comes back with the stand-in pattern, which a particle does not draw: the
    // system is left without texture and draws nothing, as when no picture is found at all.
    auto found = [&resources](std::string path) {
        Nimbo::NormalizePath(path);
        auto image = resources->GetImage(path);
        return image && !image->IsStandIn() ? image : nullptr;
    };
    if (auto image = found(m_folder + m_info.mTextureName)) {
        m_texture = image;
        return true;
    }

    // Descriptions made by the authoring tool may hold a full path: try it relative to the description's folder.
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec)
        return false;
    const std::filesystem::path folder = (here / ForwardSlashes(m_folder)).lexically_normal();
    const std::filesystem::path texture = (here / ForwardSlashes(m_info.mTextureName)).lexically_normal();
    // The names come from data and need not be UTF-8: widened leniently, as path::wstring would throw.
    const std::string relative = Nimbo::WideToUtf8(
        Nimbo::MakeRelativePath(Nimbo::Utf8ToWide(folder.string()), Nimbo::Utf8ToWide(texture.string())));
    if (relative.empty())
        return false;
    auto image = found(m_folder + relative);
    if (!image)
        return false;
    m_texture = image;
    // Keeping the relative name lets a later call succeed at the first lookup, without the path
    // work.
    m_info.mTextureName = relative;
    return true;
}

void pfxParticleSystem::ResolveSounds()
{
    m_startSound.reset();
    m_endSound.reset();
    m_startSoundId = -1;
    m_endSoundId = -1;
    auto resources = Nimbo::System::GetResourceManager();
    if (!resources)
        return;
    if (!m_info.m_soundStartPath.empty())
        m_startSoundId = resources->GetSoundId(SoundPath(m_info.m_soundStartPath));
    if (!m_info.m_soundEndPath.empty())
        m_endSoundId = resources->GetSoundId(SoundPath(m_info.m_soundEndPath));
}

void pfxParticleSystem::UpdateCombined()
{
    for (int k = 0; k < 4; ++k)
        m_combined[k] = m_own[k] * m_inherited[k];
}

void pfxParticleSystem::SetColor(int r, int g, int b, int a)
{
    // Alpha goes first here, unlike in the arguments and in pfxParticle::color, and Render relies
    // on that order.
    m_own[0] = Clamp01(a / 255.0f);
    m_own[1] = Clamp01(r / 255.0f);
    m_own[2] = Clamp01(g / 255.0f);
    m_own[3] = Clamp01(b / 255.0f);
    UpdateCombined();
}

void pfxParticleSystem::SetInheritedColor(int r, int g, int b, int a)
{
    m_inherited[0] = a / 255.0f;
    m_inherited[1] = r / 255.0f;
    m_inherited[2] = g / 255.0f;
    m_inherited[3] = b / 255.0f;
    UpdateCombined();
}

void pfxParticleSystem::SetScale(float scale)
{
    // NaN falls to the smallest scale.
    m_scale = scale >= 0.01f ? std::min(scale, 100.0f) : 0.01f;
}

void pfxParticleSystem::SetPaused(bool on)
{
    m_paused = on;
    if (!m_startSound || m_startSound->CheckReleased())
        return;
    if (on)
        m_startSound->Pause();
    else
        m_startSound->Play(m_info.m_loopedSound, true);
}

void pfxParticleSystem::SetTransform(const Nimbo::Matrix3& transform, bool systemOnly)
{
    m_transform = transform;
    // With systemOnly, particles in flight keep the transform they have and only new ones follow
    // the system.
    if (!systemOnly)
        for (int i = 0; i < m_liveCount; ++i)
            m_particles[i].transform = transform;
}

void pfxParticleSystem::Fire()
{
    m_paused = false;
    if (m_startSound && !m_startSound->CheckReleased())
        m_startSound->Play(m_info.m_loopedSound, true);
    m_finished = false;
    // A lifetime of -1 keeps m_age at -1, which Step does not advance, so the emission runs until
    // Stop.
    m_age = m_info.fLifetime == -1.0f ? -1.0f : 0.0f;
    m_accumulator = 0.0f;
    // Starting with a whole particle in hand makes the first step emit at least one even at a low
    // rate.
    m_emissionRemainder = 1.0f;
}

void pfxParticleSystem::FireAt(float x, float y, float delay)
{
    if (delay == 0.0f) {
        m_age = -2.0f;
        Nimbo::Matrix3 at;
        at.MakeTranslation(x, y);
        // The transform is replaced by a bare translation, and particles still in flight from an
        // earlier firing jump to the new place too.
        SetTransform(at, false);
        Fire();
    }
    // A positive delay only records the target; Step counts it down and calls back here with 0,
    // and a running emission goes on until then.
    m_fireDelay = delay;
    m_fireX = x;
    m_fireY = y;
}

void pfxParticleSystem::Stop()
{
    m_fireDelay = 0.0f;
    if (m_infinite)
        m_finished = true;
    else
        m_age = -2.0f;
}

void pfxParticleSystem::Update(float seconds)
{
    if (!(seconds > 0.0f))
        return; // nothing to simulate, and NaN would stop the system for good
    m_accumulator = std::min(m_accumulator + seconds, kMaxBacklogSeconds);
    // The remainder waits for the next call: 0.05 s runs one step and leaves about 0.017 s.
    while (m_accumulator >= kStep) {
        Step();
        m_accumulator -= kStep;
    }
}

void pfxParticleSystem::PlayEndSound()
{
    // The held instance makes the sound play at most once until ResolveSounds clears it, even if
    // the system is fired again.
    if (m_endSoundId < 0 || m_endSound)
        return;
    if (auto sounds = Nimbo::System::GetSoundManager()) {
        m_endSound = sounds->GetSoundInstance(m_endSoundId);
        if (m_endSound)
            m_endSound->Play(false, true);
    }
}

void pfxParticleSystem::Step()
{
    const float dt = kStep;
    if (!m_paused && m_fireDelay > 0.0f) {
        m_fireDelay -= dt;
        if (m_fireDelay < 0.0f) {
            m_fireDelay = 0.0f;
            FireAt(m_fireX, m_fireY, 0.0f);
        }
    }

    m_soundTimer += dt;
    if (m_soundTimer >= m_info.m_delaySoundStart && m_startSoundId >= 0 && !m_startSound) {
        if (auto sounds = Nimbo::System::GetSoundManager()) {
            m_startSound = sounds->GetSoundInstance(m_startSoundId);
            if (m_startSound)
                m_startSound->Play(m_info.m_loopedSound, true);
        }
    }

    // The clock runs only from 0 up, since the negative values are states. The last test keeps a
    // finished infinite system from entering this block again at each step.
    if (m_age >= 0.0f && !m_paused && !(m_infinite && m_finished)) {
        m_age += dt;
        if (m_age >= m_info.fLifetime) {
            if (m_infinite)
                m_finished = true;
            else
                m_age = -2.0f;
            PlayEndSound();
        }
    }

    // Runs also while paused or stopped, so particles in flight live out their age. Coming before
    // Emit, it leaves new particles at their starting point for this step.
    UpdateParticles(dt);

    const bool stopped = m_infinite ? m_finished : m_age == -2.0f;
    if (!m_paused && !stopped)
        Emit(dt);

    m_previousX = m_info.vecLocation.x;
    m_previousY = m_info.vecLocation.y;
}

int pfxParticleSystem::ActiveColors() const
{
    // Only 2 to 4 colours exist; a stored count outside would read past the keys.
    return std::clamp(m_info.m_colorsActive, 2, 4);
}

void pfxParticleSystem::SegmentStarts(float t, float starts[3]) const
{
    starts[0] = 0.0f;
    starts[1] = starts[0] + (t - starts[0]) * m_info.m_colTimePeriods[0];
    starts[2] = starts[1] + (t - starts[1]) * m_info.m_colTimePeriods[1];
}

void pfxParticleSystem::UpdateParticles(float dt)
{
    const float locationX = m_info.vecLocation.x;
    const float locationY = m_info.vecLocation.y;
    const int lastSegment = ActiveColors() - 2;
    for (int i = 0; i < m_liveCount;) {
        pfxParticle& p = m_particles[i];
        p.age += dt;
        if (p.age >= p.terminalAge) {
            // The last live particle takes the place and is processed in this same round.
            p = m_particles[m_liveCount - 1];
            --m_liveCount;
            continue;
        }
        pfxVector direction(p.x - locationX, p.y - locationY);
        direction.Normalize();
        // The radial part pushes along the direction away from the emitter, the tangential part at
        // right angles to it. A particle exactly at the location gets neither, as its direction
        // stays zero.
        const float ax = direction.x * p.radialAccel - direction.y * p.tangentialAccel;
        const float ay = direction.y * p.radialAccel + direction.x * p.tangentialAccel;
        p.vx += ax * dt;
        p.vy += ay * dt;
        p.vy += p.gravity * dt;
        // Velocity counts per step, not per second, so it is not multiplied by dt: a speed of 2
        // covers 60 units in a second, while an acceleration of 30 adds 1 at each step.
        p.x += p.vx;
        p.y += p.vy;
        p.spin += p.spinDelta * dt;
        p.size += p.sizeDelta * dt;

        float starts[3];
        SegmentStarts(p.terminalAge, starts);
        int segment = lastSegment;
        // The first boundary not yet passed picks the segment: with four colours and starts 0, 1
        // and 2.5, age 2 lies in segment 1, 1 s into it.
        for (int s = 0; s < lastSegment; ++s)
            if (p.age <= starts[s + 1]) {
                segment = s;
                break;
            }
        const float into = p.age - starts[segment];
        for (int c = 0; c < 4; ++c)
            p.color[c] = p.colorKeys[segment][c] + p.colorDeltas[segment][c] * into;
        ++i;
    }
}

void pfxParticleSystem::Emit(float dt)
{
    // The fraction carries over: 45 per second gives 1.5 per step, so the first step after firing
    // has 2.5, emits 2 and keeps 0.5.
    float t = m_info.nEmission * dt + m_emissionRemainder;
    // A huge, negative or undefined rate cannot become a count: no step emits more than the cap.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > static_cast<float>(kMaxParticles))
        t = static_cast<float>(kMaxParticles);
    // The limits above come first because casting an out-of-range float to int is undefined.
    const int n = static_cast<int>(t);
    m_emissionRemainder = t - static_cast<float>(n);

    const int length = static_cast<int>(m_particles.size());
    if (m_liveCount + n >= length) {
        const int grown = std::min(kMaxParticles, std::max(length + 64, m_liveCount + n + 1));
        if (grown > length)
            m_particles.resize(static_cast<std::size_t>(grown));
    }
    for (int k = 0; k < n; ++k) {
        // Particles beyond the cap are dropped, not saved for a later step.
        if (m_liveCount >= static_cast<int>(m_particles.size()) || m_liveCount >= kMaxParticles)
            break;
        EmitOne(m_particles[m_liveCount]);
        ++m_liveCount;
    }
}

void pfxParticleSystem::EmitOne(pfxParticle& p)
{
    const TPfxParticleSystemInfo& d = m_info;
    p = pfxParticle();
    p.age = 0.0f;
    p.terminalAge = ParticleRandomFloat(d.fParticleLifeMin, d.fParticleLifeMax);

    if (d.m_emiterShape == 0) {
        const float along = ParticleRandomFloat(0.0f, 1.0f);
        p.x = m_previousX + (d.vecLocation.x - m_previousX) * along;
        p.y = m_previousY + (d.vecLocation.y - m_previousY) * along;
        p.x += ParticleRandomFloat(-2.0f, 2.0f);
        p.y += ParticleRandomFloat(-2.0f, 2.0f);
    } else {
        p.x = d.vecLocation.x;
        p.y = d.vecLocation.y;
        // Shape 1 fills an ellipse with half-axes A and B, denser towards the centre because r is
        // uniform. Shapes 1 and 2 take their position from the engine's generator, so
        // ParticleRandomSeed alone does not fix it.
        if (d.m_emiterShape == 1) {
            const float angle = 2.0f * kPi * Nimbo::RandomFloatRange(0.0f, 1.0f);
            const float r = Nimbo::RandomFloatRange(0.0f, 1.0f);
            p.x += std::cos(angle) * d.m_shapeSizeA * r;
            p.y += std::sin(angle) * d.m_shapeSizeB * r;
        } else if (d.m_emiterShape == 2) {
            // Shape 2 is a rectangle of half-sizes A and B: with A = 10, a draw of 1.5 gives 15 -
            // 10 = 5.
            p.x += Nimbo::RandomFloatRange(0.0f, 2.0f) * d.m_shapeSizeA - d.m_shapeSizeA;
            p.y += Nimbo::RandomFloatRange(0.0f, 2.0f) * d.m_shapeSizeB - d.m_shapeSizeB;
        }
    }

    // Direction 0 points along negative y, and the spread is centred on it: a spread of 1 gives
    // half a radian to either side.
    float angle = d.fDirection - kPi / 2.0f + ParticleRandomFloat(0.0f, d.fSpread) - d.fSpread / 2.0f;
    if (d.bRelative)
        angle += pfxVector(m_previousX - d.vecLocation.x, m_previousY - d.vecLocation.y).AngleTo() + kPi / 2.0f;
    const float speed = ParticleRandomFloat(d.fSpeedMin, d.fSpeedMax);
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;

    p.gravity = ParticleRandomFloat(d.fGravityMin, d.fGravityMax);
    p.radialAccel = ParticleRandomFloat(d.fRadialAccelMin, d.fRadialAccelMax);
    p.tangentialAccel = ParticleRandomFloat(d.fTangentialAccelMin, d.fTangentialAccelMax);

    // A particle with no life has nothing to spread its change over.
    const float life = p.terminalAge;
    // The variation sets how far towards the end value a particle may start; the end value is
    // still reached at the end of life. From 10 to 20 with 0.5, a draw of 12 and a life of 2 give
    // 4 per second.
    p.size = ParticleRandomFloat(d.fSizeStart, d.fSizeStart + (d.fSizeEnd - d.fSizeStart) * d.fSizeVar);
    p.sizeDelta = life != 0.0f ? (d.fSizeEnd - p.size) / life : 0.0f;
    p.spin = ParticleRandomFloat(d.fSpinStart, d.fSpinStart + (d.fSpinEnd - d.fSpinStart) * d.fSpinVar);
    p.spinDelta = life != 0.0f ? (d.fSpinEnd - p.spin) / life : 0.0f;

    p.transform = m_transform;

    float starts[3];
    SegmentStarts(life, starts);
    float segmentEnd = life;
    // Going backwards lets each segment end where the one after it starts: a life of 4 with starts
    // 0, 1 and 2.5 gives lengths 1.5, 1.5 and 1.
    for (int i = ActiveColors() - 2; i >= 0; --i) {
        const float start = starts[i];
        const float length = segmentEnd - start;
        for (int c = 0; c < 4; ++c) {
            const float from = ColorChannel(d.m_colors[i], c);
            const float to = ColorChannel(d.m_colors[i + 1], c);
            const float variation = c == 3 ? d.fAlphaVar : d.fColorVar;
            // The variation shifts only the start of each segment; the delta leads to the exact
            // next colour, so colours can jump at a boundary unless the variation is 0.
            p.colorKeys[i][c] = ParticleRandomFloat(from, from + (to - from) * variation);
            p.colorDeltas[i][c] = length != 0.0f ? (to - p.colorKeys[i][c]) / length : 0.0f;
        }
        if (i == 0)
            std::copy(p.colorKeys[0], p.colorKeys[0] + 4, p.color);
        segmentEnd = start;
    }
}

void pfxParticleSystem::Render(Nimbo::Graphics& graphics)
{
    auto image = m_texture.lock();
    if (!image || m_liveCount <= 0 || Nimbo::Graphics::DrawsNothing())
        return;
    graphics.SetColor(Nimbo::Color(255, 255, 255, 255));
    graphics.SetDrawMode(m_info.mbAdditiveBlend ? 1 : 0);
    graphics.SetImageBlending(true);
    graphics.SetLinearFilter(true);
    graphics.SetPixelSnap(false);
    graphics.SetWrapMode(1);

    const float width = image->GetWidthF();
    const float height = image->GetHeightF();
    // One list for every system: drawing happens on the main thread only.
    static std::vector<Nimbo::TransformedImageQuad> quads;
    // The list only grows, so the draw call passes m_liveCount rather than its size.
    if (quads.size() < static_cast<std::size_t>(m_liveCount))
        quads.resize(static_cast<std::size_t>(m_liveCount));
    const float locationX = m_info.vecLocation.x;
    const float locationY = m_info.vecLocation.y;
    for (int i = 0; i < m_liveCount; ++i) {
        const pfxParticle& p = m_particles[i];
        Nimbo::TransformedImageQuad& q = quads[i];
        const float size = p.size * m_scale;
        q.transform.MakeRotation(p.transform.GetRotation() + p.age * p.spin);
        q.transform.Scale(size, size);
        // Positions are taken relative to the emitter's location, so the location itself lands on
        // the transform's origin, which after FireAt is the point given there.
        const Nimbo::NimboVector2 at = p.transform.TransformPoint({p.x - locationX, p.y - locationY});
        q.transform.Translate(at.x, at.y);
        q.width = width;
        q.height = height;
        q.u = 0.0f;
        q.v = 0.0f;
        q.uWidth = 1.0f;
        q.vHeight = 1.0f;
        // Packed as alpha, red, green, blue from the top byte: full alpha with half red alone
        // gives 0xFF7F0000. The indices differ because m_combined starts with alpha while p.color
        // ends with it.
        q.colour = ChannelByte(p.color[3] * m_combined[0]) << 24 | ChannelByte(p.color[0] * m_combined[1]) << 16 |
                   ChannelByte(p.color[1] * m_combined[2]) << 8 | ChannelByte(p.color[2] * m_combined[3]);
    }
    graphics.DrawTransformedImageQuads(image, quads.data(), m_liveCount);
}

} // namespace Pfx
