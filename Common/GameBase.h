#pragma once
// The base of the two game screens: the level scene with the screen's own particle manager, particle systems
// started and stopped by name, sounds through the application, the running time, Escape for the in-game menu, and
// the profile saved when the screen goes away.

#include "menus/MenuGame.h"

#include <cstdint>
#include <memory>
#include <string>

class TApplication;
namespace Nimbo {
class Scene;
class Graphics;
struct NimboVector2;
} // namespace Nimbo
namespace Pfx {
class pfxParticleManager;
class pfxParticleSystem;
} // namespace Pfx

class TGameBase : public TMenuGame
{
public:
    TGameBase() = default;
    ~TGameBase() override;

    // The generic factory: a bare game screen on the layout (none for a level screen).
    static std::shared_ptr<TGameBase> CreateScreen(const std::shared_ptr<TApplication>& app,
                                                   const std::string& layoutPath);
    // A menu screen without a layout file, its running time 0.
    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;

    // The base's load, then the particle manager that the scene's particle clips run in.
    void Load() override;
    void Update(float frameTime) override;
    // The scene, then the screen's particles above it. They belong to the level: a dialog opened over the screen
    // covers them as it covers the rest of the level.
    void Draw(Nimbo::Graphics& graphics) override;
    void GetResourceGroups(std::vector<std::string>& /*groups*/, std::vector<std::string>& /*atlases*/) override {}
    // Escape opens the in-game menu when the menu manager allows it and this screen is on top: a second Escape
    // while the menu is open must not stack another one.
    void OnKey(int code) override;

    virtual void PlaySound(int soundId);
    // The sound effect with that resource id ("SOUND_MW_..."); nothing without an application.
    virtual void PlaySound(const std::string& soundId);
    // Fires again from their start the particle systems of the clip at the scene path and of the clips below it;
    // nothing when the path names no clip.
    virtual void RestartClipParticles(const std::string& path);
    virtual void StopParticle(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& path);
    virtual void StopParticleByName(const std::string& path);
    // A root child clip of that name, else a full scene path, else a particle resource id; fired at (x, y).
    virtual void StartParticle(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& name, float x, float y);
    virtual void StartParticleAtPoint(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& name,
                                      const Nimbo::NimboVector2& point);
    virtual void StartParticleByName(const std::string& name, float x, float y);
    virtual void StartParticleByNameAtPoint(const std::string& name, const Nimbo::NimboVector2& point);
    // What StartParticle fires for a name: the particle system of the scene's root child or scene path of that
    // name, else a new system of the particle resource with that id; empty when there is none.
    static std::shared_ptr<Pfx::pfxParticleSystem> FindParticleSystem(const std::shared_ptr<Nimbo::Scene>& scene,
                                                                      const std::string& name);

    // Loads "properties\level\" + level name + ".xml" into the screen's scene under the variant mask, so that only
    // the clips of the stage being played are updated and drawn. False when the file does not load.
    bool LoadLevelScene(std::uint32_t variantMask);

    std::shared_ptr<Pfx::pfxParticleManager> GetParticleManager() const { return m_particleManager; }
    const std::string& GetLevelName() const { return m_levelName; }
    void SetLevelName(const std::string& name) { m_levelName = name; }
    float GetRunningTime() const { return m_runningTime; }

private:
    std::string m_levelName;
    float m_runningTime = 0.0f;
    std::shared_ptr<Pfx::pfxParticleManager> m_particleManager;
};
