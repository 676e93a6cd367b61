#pragma once

#include "engine/core/System.h"

#include <memory>

// A platform object whose only service is the renderer under test, which textures and frame buffers look up.
class RendererOnlySystem : public Nimbo::System
{
public:
    void CreateServices() override {}
    void SetRenderer(std::shared_ptr<Nimbo::Renderer> renderer) { m_renderer = std::move(renderer); }
};
