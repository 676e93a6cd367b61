/*
 * Runs the frame of a level screen on top of TMenuGame and puts a particle manager of its own
 * beside the scene. Load makes that manager and hands it to the scene; from then on Update
 * advances it and Draw renders it, each after the base class has done its part. The helpers that
 * start particles all end in StartParticle, which drops the request while there is no manager, so
 * effects can start only after a successful Load. The level name has to be set before
 * LoadLevelScene, which builds the file path from it.
 */
#include "Common/GameBase.h"

#include "app/Application.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/ParticleControler.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/NimboVector2.h"
#include "engine/core/System.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

namespace {

constexpr int kEscapeKey = 27;

// The cast gives null both for null content and for content of another type, so callers can pass a
// lookup result straight in and test only the returned system.
std::shared_ptr<Pfx::pfxParticleSystem> SystemOf(const std::shared_ptr<Nimbo::TClipContent>& content)
{
    const auto particles = std::dynamic_pointer_cast<Nimbo::TParticleControler>(content);
    return particles ? particles->GetSystem() : nullptr;
}

} // namespace

TGameBase::~TGameBase()
{
    // Leaving a level is where progress made in it must reach the disk.
    if (const auto app = m_app.lock())
        if (const auto profiles = app->GetProfileManager())
            profiles->SaveCurrentProfile();
    // This runs in the destructor's body, so the screen's reference is dropped while the TMenuGame
    // part still exists.
    m_particleManager.reset();
}

std::shared_ptr<TGameBase> TGameBase::CreateScreen(const std::shared_ptr<TApplication>& app,
                                                   const std::string& layoutPath)
{
    auto screen = std::make_shared<TGameBase>();
    // Create receives the screen's own shared pointer, which the constructor could not have
    // supplied; on failure the local pointer is the one given up here.
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

bool TGameBase::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                       const std::string& layoutPath)
{
    if (!self || !TMenuGame::Create(self, app, layoutPath))
        return false;
    m_runningTime = 0.0f;
    return true;
}

void TGameBase::Load()
{
    TMenuGame::Load();
    // Without a scene the manager stays null, which is why Update, Draw and StartParticle each
    // test it.
    if (!m_scene)
        return;
    m_particleManager = std::make_shared<Pfx::pfxParticleManager>();
    m_scene->SetParticleManager(m_particleManager);
}

bool TGameBase::LoadLevelScene(std::uint32_t variantMask)
{
    if (!m_scene)
        return false;
    // The mask is set first, so the scene already has it when it reads the file.
    m_scene->SetVariantMask(variantMask);
    // A level name of "hotel1" gives "properties\level\hotel1.xml".
    const std::string path = "properties\\level\\" + m_levelName + ".xml";
    if (m_scene->Load(path))
        return true;
    NIMBO_LOG(Nimbo::LogError, "level scene %s did not load: %s", path.c_str(), m_scene->GetLoadMessage().c_str());
    return false;
}

void TGameBase::Update(float frameTime)
{
    TMenuGame::Update(frameTime);
    if (m_particleManager)
        m_particleManager->Update(frameTime);
    MarkDirty();
    // Added last, so code called earlier in this update still reads the previous frame's total.
    m_runningTime += frameTime;
}

void TGameBase::Draw(Nimbo::Graphics& graphics)
{
    TMenuGame::Draw(graphics);
    if (m_particleManager)
        m_particleManager->Render(graphics);
}

void TGameBase::OnKey(int code)
{
    if (code != kEscapeKey)
        return;
    const auto app = GetApplication();
    const auto menus = app ? app->GetMenuManager() : nullptr;
    // A null top screen also differs from this, so the key is then ignored.
    if (!menus || !menus->IsEscapeKeyEnabled() || menus->GetTopScreen().get() != this)
        return;
    menus->ShowDialog(ID_IN_GAME, {});
}

void TGameBase::PlaySound(int soundId)
{
    if (const auto app = m_app.lock())
        app->CreateSound(soundId, false);
}

void TGameBase::PlaySound(const std::string& soundId)
{
    if (const auto app = m_app.lock())
        app->PlaySound(soundId);
}

void TGameBase::RestartClipParticles(const std::string& path)
{
    const auto clip = m_scene ? m_scene->FindClip(path) : nullptr;
    if (!clip)
        return;
    std::vector<std::shared_ptr<Nimbo::Clip>> pending{clip};
    while (!pending.empty()) {
        // A copy of the pointer, not a reference: pop_back destroys the element, and the clip is
        // still needed below.
        const auto next = pending.back();
        pending.pop_back();
        if (const auto system = SystemOf(next->GetContent()))
            system->Fire();
        // Children are queued even when the clip has no particles itself. The last one added is
        // taken first: A with children B and C is visited as A, C, B.
        for (const auto& child : next->GetChildren())
            pending.push_back(child);
    }
}

void TGameBase::StopParticle(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& path)
{
    if (!scene)
        return;
    if (const auto system = SystemOf(scene->FindClipContent(path)))
        system->Stop();
}

void TGameBase::StopParticleByName(const std::string& path)
{
    StopParticle(m_scene, path);
}

std::shared_ptr<Pfx::pfxParticleSystem> TGameBase::FindParticleSystem(const std::shared_ptr<Nimbo::Scene>& scene,
                                                                      const std::string& name)
{
    std::shared_ptr<Pfx::pfxParticleSystem> system;
    if (scene) {
        if (const auto root = scene->GetRoot())
            if (const auto clip = root->FindChild(name))
                system = SystemOf(clip->GetContent());
        // Tests the system, not the clip: a root child of that name without particles does not end
        // the search.
        if (!system)
            if (const auto clip = scene->FindClip(name))
                system = SystemOf(clip->GetContent());
    }
    if (!system)
        if (const auto resources = Nimbo::System::GetResourceManager())
            system = resources->CreateParticleSystem(name);
    return system;
}

void TGameBase::StartParticle(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& name, float x, float y)
{
    // Tested before the lookup, so no system is created from a resource when nothing could run it.
    if (!m_particleManager)
        return;
    if (const auto system = FindParticleSystem(scene, name))
        m_particleManager->SpawnPS(system, x, y);
}

void TGameBase::StartParticleAtPoint(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& name,
                                     const Nimbo::NimboVector2& point)
{
    StartParticle(scene, name, point.x, point.y);
}

void TGameBase::StartParticleByName(const std::string& name, float x, float y)
{
    StartParticle(m_scene, name, x, y);
}

void TGameBase::StartParticleByNameAtPoint(const std::string& name, const Nimbo::NimboVector2& point)
{
    StartParticleAtPoint(m_scene, name, point);
}
