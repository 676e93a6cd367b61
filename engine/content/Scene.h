#pragma once
// A scene: its clip trees, variables and way-finding graphs are read by the scene loader. What clips ask of it is
// the variant mask: a clip is updated and drawn only while its own mask shares a bit with the scene's.

#include <cstdint>
#include <memory>

namespace Nimbo {

class Scene
{
public:
    static std::shared_ptr<Scene> Create()
    {
        std::shared_ptr<Scene> scene(new Scene());
        scene->m_self = scene;
        return scene;
    }
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    uint32_t GetVariantMask() const { return m_variantMask; }
    void SetVariantMask(uint32_t mask) { m_variantMask = mask; }

protected:
    Scene() = default;

    std::weak_ptr<Scene> m_self;

private:
    uint32_t m_variantMask = 0xFFFFFFFFu;
};

} // namespace Nimbo
