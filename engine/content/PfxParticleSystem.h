#pragma once
// One particle emitter: a description, a texture, up to 500 live particles and two optional sounds, advanced in
// fixed steps of 1/30 s. Particle resources keep one loaded system as a template; users draw copies of it.

#include "engine/content/PfxParticleSystemInfo.h"
#include "engine/core/Matrix3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {
class Graphics;
class Image;
class SoundInstance;
} // namespace Nimbo

namespace Pfx {

// The particles' own generator: seed 0 takes a seed from the engine's generator.
void ParticleRandomSeed(std::uint32_t seed);
float ParticleRandomFloat(float min, float max);

struct pfxParticle
{
    Nimbo::Matrix3 transform; // the system's transform when the particle was emitted
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float gravity = 0.0f;
    float radialAccel = 0.0f;
    float tangentialAccel = 0.0f;
    float spin = 0.0f, spinDelta = 0.0f;
    float size = 0.0f, sizeDelta = 0.0f;
    float color[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    float colorKeys[3][4] = {};
    float colorDeltas[3][4] = {};
    float age = 0.0f;
    float terminalAge = 0.0f;
};

class pfxParticleSystem
{
public:
    static constexpr int kMaxParticles = 500;
    static constexpr float kStep = 1.0f / 30.0f;

    pfxParticleSystem();
    // Takes every field, sharing the texture and any sound instance; the copy has no pending delayed fire.
    pfxParticleSystem(const pfxParticleSystem& other);
    pfxParticleSystem& operator=(const pfxParticleSystem&) = delete;
    virtual ~pfxParticleSystem();

    // A fresh copy of a loaded template, as the resource manager hands them out.
    std::shared_ptr<pfxParticleSystem> Clone() const { return std::make_shared<pfxParticleSystem>(*this); }

    // Reads the description from a pak path (XML archive, else binary); false when neither reads. With
    // resolveTexture the texture is looked up through the resource manager; the sounds always are.
    bool LoadFromFile(const std::string& path, bool resolveTexture);
    bool ResolveTexture();
    void SetTexture(const std::shared_ptr<Nimbo::Image>& image) { m_texture = image; }
    bool HasTexture() const { return !m_texture.expired(); }

    void SetColor(int r, int g, int b, int a);
    void SetInheritedColor(int r, int g, int b, int a);
    void SetScale(float scale);
    void SetPaused(bool on);
    void SetInfinite(bool on) { m_infinite = on; }
    void SetOptional(bool on) { m_optional = on; }
    void SetTransform(const Nimbo::Matrix3& transform, bool systemOnly);
    void SetName(const std::string& name) { m_name = name; }

    void Fire();
    // A delay of exactly 0 fires at once; a positive one fires when it has run down; a negative one never.
    void FireAt(float x, float y, float delay);
    // Ends the emission (and a pending delayed fire); particles already in flight live out their age.
    void Stop();
    void Update(float seconds);
    virtual void Render(Nimbo::Graphics& graphics);

    const TPfxParticleSystemInfo& GetInfo() const { return m_info; }
    // Replaces the description (as a load would, without files); the emitter starts from its location.
    void SetInfo(const TPfxParticleSystemInfo& info);
    const std::string& GetName() const { return m_name; }
    const std::string& GetFolder() const { return m_folder; }
    const Nimbo::Matrix3& GetTransform() const { return m_transform; }
    float GetScale() const { return m_scale; }
    float GetAge() const { return m_age; }
    bool IsPaused() const { return m_paused; }
    bool IsInfinite() const { return m_infinite; }
    bool IsOptional() const { return m_optional; }
    bool IsFinished() const { return m_finished; }
    int GetStartSoundId() const { return m_startSoundId; }
    int GetEndSoundId() const { return m_endSoundId; }
    int GetLiveCount() const { return m_liveCount; }
    // The first GetLiveCount records are the live particles.
    const std::vector<pfxParticle>& GetParticles() const { return m_particles; }
    // The own colour times the inherited one: alpha, red, green, blue.
    const float* GetCombinedColor() const { return m_combined; }

private:
    void Step();
    void UpdateParticles(float dt);
    void Emit(float dt);
    void EmitOne(pfxParticle& p);
    void ResolveSounds();
    void PlayEndSound();
    int ActiveColors() const;
    // The boundaries b0, b1, b2 of the colour segments of a particle with terminal age t.
    void SegmentStarts(float t, float starts[3]) const;
    void UpdateCombined();

    bool m_paused = false;
    bool m_finished = false;
    float m_own[4] = {1, 1, 1, 1};       // alpha, red, green, blue
    float m_inherited[4] = {1, 1, 1, 1}; // alpha, red, green, blue
    float m_combined[4] = {1, 1, 1, 1};
    Nimbo::Matrix3 m_transform;
    std::string m_name;
    bool m_optional = false;
    bool m_infinite = false;
    int m_startSoundId = -1;
    int m_endSoundId = -1;
    std::shared_ptr<Nimbo::SoundInstance> m_startSound;
    std::shared_ptr<Nimbo::SoundInstance> m_endSound;
    float m_soundTimer = 0.0f;
    TPfxParticleSystemInfo m_info;
    // Not owned: the resource manager keeps the image, and a dropped image just stops the drawing.
    std::weak_ptr<Nimbo::Image> m_texture;
    std::string m_folder;
    float m_accumulator = 0.0f;
    float m_scale = 1.0f;
    float m_age = -2.0f;
    float m_emissionRemainder = 1.0f;
    float m_fireDelay = 0.0f;
    float m_fireX = 0.0f, m_fireY = 0.0f;
    float m_previousX = 0.0f, m_previousY = 0.0f;
    int m_liveCount = 0;
    std::vector<pfxParticle> m_particles;
};

} // namespace Pfx
