/*
 * Checks how a renderer is chosen from registered back ends, using fakes whose callbacks log each
 * load and free in one shared list. A test registers fakes, asks for a renderer, then compares its
 * kind, the current library and the log. The callbacks point back into the fixture, so the library
 * must be freed and the registrations emptied before the fixture goes.
 */
#include "Renderer/RendererChoice.h"
#include "Renderer/NullRenderer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Nimbo;

namespace {

// Reports the kind it was built with, so a test can tell which create callback made the renderer.
class TaggedRenderer : public NullRenderer
{
public:
    explicit TaggedRenderer(int kind) : kind_(kind) {}
    int GetBackendKind() override { return kind_; }

private:
    int kind_;
};

// Back ends whose library loads or not as each case says, recording every load and free.
class RendererChoice : public testing::Test
{
protected:
    // Also called in the middle of a test to return to a state with no library and no back ends.
    void TearDown() override
    {
        FreeRendererLibrary();
        for (RendererApi api : {RendererApi::Direct3D9, RendererApi::Direct3D8, RendererApi::OpenGl})
            RegisterRendererBackend(api, RendererBackend());
    }

    // The name pointer itself serves as the library handle, which lets tests read the handle back
    // as text. It must outlive the registration, as a string literal does.
    void Register(RendererApi api, const char* name, bool loads, int kind)
    {
        RendererBackend backend;
        backend.load = [this, name, loads]() -> RendererLibrary {
            events_.push_back(std::string("load ") + name);
            return loads ? const_cast<char*>(name) : nullptr;
        };
        backend.free = [this](RendererLibrary library) {
            events_.push_back(std::string("free ") + static_cast<const char*>(library));
            // A recognisable result: FreeRendererLibrary must hand it on, while it gives 0 when
            // nothing is loaded.
            return 7;
        };
        backend.create = [kind] { return std::make_shared<TaggedRenderer>(kind); };
        RegisterRendererBackend(api, backend);
    }

    std::vector<std::string> events_;
};

TEST_F(RendererChoice, DefaultTriesDirect3D9ThenDirect3D8ThenNull)
{
    // The third row is the fallback: Direct3D 9 is registered but fails to load, so the renderer
    // has kind 8. When neither loads, the null renderer answers -1.
    struct Case
    {
        bool d9Registered, d9Loads, d8Registered, d8Loads;
        int kind; // 9, 8 or -1 for the null renderer
    } cases[] = {
        {false, false, false, false, -1}, {true, true, true, true, 9},   {true, false, true, true, 8},
        {true, false, true, false, -1},   {false, false, true, true, 8},
    };
    for (const Case& c : cases) {
        // Clears the row before, since a back end this row leaves out must really be absent.
        TearDown();
        if (c.d9Registered)
            Register(RendererApi::Direct3D9, "d3d9", c.d9Loads, 9);
        if (c.d8Registered)
            Register(RendererApi::Direct3D8, "d3d8", c.d8Loads, 8);
        std::shared_ptr<Renderer> renderer = CreateDefaultRenderer();
        ASSERT_TRUE(renderer);
        EXPECT_EQ(c.kind, renderer->GetBackendKind());
        EXPECT_EQ(c.kind == -1, GetRendererLibrary() == nullptr);
    }
}

TEST_F(RendererChoice, OneLibraryLoadedAtATime)
{
    Register(RendererApi::Direct3D9, "d3d9", true, 9);
    Register(RendererApi::Direct3D8, "d3d8", true, 8);
    EXPECT_EQ(0, FreeRendererLibrary());
    ASSERT_TRUE(CreateD3D9Renderer());
    EXPECT_STREQ("d3d9", static_cast<const char*>(GetRendererLibrary()));
    // Choosing a second back end frees the first library before loading its own, as the log below
    // shows.
    ASSERT_TRUE(CreateD3D8Renderer());
    EXPECT_STREQ("d3d8", static_cast<const char*>(GetRendererLibrary()));
    EXPECT_EQ(7, FreeRendererLibrary());
    EXPECT_EQ(nullptr, GetRendererLibrary());
    EXPECT_EQ(0, FreeRendererLibrary());
    EXPECT_EQ((std::vector<std::string>{"load d3d9", "free d3d9", "load d3d8", "free d3d8"}), events_);
}

TEST_F(RendererChoice, NamedBackEndsMayBeEmpty)
{
    // A back end asked for by name gives an empty pointer when it is not registered, whereas the
    // default choice falls back to the null renderer.
    EXPECT_FALSE(CreateD3D9Renderer());
    EXPECT_FALSE(CreateD3D8Renderer());
    EXPECT_FALSE(CreateGlRenderer());
    Register(RendererApi::OpenGl, "gl", false, 1);
    EXPECT_FALSE(CreateGlRenderer()) << "a driver that does not load gives no OpenGL renderer";
    Register(RendererApi::OpenGl, "gl", true, 1);
    std::shared_ptr<Renderer> gl = CreateGlRenderer();
    ASSERT_TRUE(gl);
    EXPECT_EQ(1, gl->GetBackendKind());
    // Its driver loads with the choice, before any window, as Direct3D 9's does.
    EXPECT_STREQ("gl", static_cast<const char*>(GetRendererLibrary()));
    // The failed attempt is logged too, and there is no free between the two loads because the
    // first left nothing to free.
    EXPECT_EQ((std::vector<std::string>{"load gl", "load gl"}), events_);
}

} // namespace
