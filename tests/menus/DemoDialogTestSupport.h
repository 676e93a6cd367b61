#pragma once
// The menus over the demo data's own layouts: the source tree's data folder and the build's generated manifests are
// mounted behind the test's own data folder, and the resource manager knows the demo pictures (loaded as fakes),
// so that check boxes are check boxes and sliders have their knobs.

#include "MenuTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/DemoManifestsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace MenuTest {

class DemoDialogFixture : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        system->m_renderer = std::make_shared<LoadingRenderer>();
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, true));
        auto resources = std::make_shared<Nimbo::ResourceManager>();
        system->m_resourceManager = resources;
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources));
        resources->LoadGroup("Init");
    }

    void Click(const std::shared_ptr<TMenuBase>& on, const std::string& name)
    {
        ASSERT_TRUE(on);
        auto button = on->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        on->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    std::wstring TextOf(const std::shared_ptr<TMenuBase>& on, const std::string& path) const
    {
        auto clip = on->GetScene()->FindClip(path);
        auto text = Nimbo::ClipContentAsText(clip);
        return text ? text->GetWideText() : L"<no text clip " + Nimbo::Utf8ToWide(path) + L">";
    }
    bool HasEvent(const std::string& text) const
    {
        return std::find(events.begin(), events.end(), text) != events.end();
    }
    int CountEvents(const std::string& category) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const std::string& event) {
            return event.compare(0, category.size() + 1, category + " ") == 0;
        }));
    }
};

} // namespace MenuTest
