#pragma once
// A platform object whose renderer is a recording one and whose resource manager loads images by path.

#include "Renderer/RecordingRenderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/TestSystem.h"

#include <gtest/gtest.h>
#include <memory>

class DrawingFixture : public testing::Test
{
protected:
    DrawingFixture()
    {
        system_.m_renderer = renderer_;
        system_.m_resourceManager = std::make_shared<Nimbo::ResourceManager>();
    }

    TestSystem system_;
    std::shared_ptr<RecordingRenderer> renderer_ = std::make_shared<RecordingRenderer>();
};
