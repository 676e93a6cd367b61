#pragma once
// A scene: its clip trees, variables and way-finding graphs are read by the scene loader. What clips ask of it is
// the variant mask: a clip is updated and drawn only while its own mask shares a bit with the scene's.

#include "engine/content/Variable.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace Nimbo {

class Scene
{
public:
    // The loader's error: a message of at most 254 characters.
    class xSceneException : public std::exception
    {
    public:
        explicit xSceneException(const char* message);
        const char* what() const noexcept override { return m_message; }

    private:
        char m_message[255];
    };

    static std::shared_ptr<Scene> Create()
    {
        std::shared_ptr<Scene> scene(new Scene());
        scene->m_self = scene;
        return scene;
    }
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Formats the message (printf style) and throws it as an xSceneException.
    [[noreturn]] static void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

    uint32_t GetVariantMask() const { return m_variantMask; }
    void SetVariantMask(uint32_t mask) { m_variantMask = mask; }

    // One variable per name, the first definition wins.
    const VariableMap& GetVariables() const { return m_variables; }
    // Every variable in reading order, repeated names and merged ones included.
    const VariableList& GetAllVariables() const { return m_allVariables; }
    // Appends the variable to the list and enters it under the name unless the name is known already.
    void AddVariable(const std::string& name, const std::shared_ptr<Variable>& variable);

protected:
    Scene() = default;

    std::weak_ptr<Scene> m_self;

private:
    VariableMap m_variables;
    VariableList m_allVariables;
    uint32_t m_variantMask = 0xFFFFFFFFu;
};

} // namespace Nimbo
