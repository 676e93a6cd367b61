/*
 * Sets up what a button test needs around a scene, and gives it short calls to drive the pointer
 * and read back what happened. A test first declares pictures if it needs them, then calls Attach,
 * which writes a scene file, loads it through a new controller and joins that to the widget
 * manager. Pointer helpers enter at the widget manager, and the controller's handlers append lines
 * to events_, in the order they fire. Button lookups go through controller_, which is empty until
 * Attach has run.
 */
#pragma once
// Buttons on a real resource manager and scene: pictures that "load" as patterns chosen by their file name, the
// demo fonts of the build, an application that records the sounds it is asked to play, and a widget manager to
// put the button widgets in. Scenes and manifests are written into a temporary folder mounted as the data folder.

#include "tests/Renderer/FakeImage.h"
#include "tests/engine/core/PakTestSupport.h"
#include "tests/engine/core/TestApplication.h"
#include "tests/engine/core/TestSystem.h"

#include "Renderer/NullRenderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/PakFileSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/WidgetServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// 40 x 20 pixels; the left half has alpha 200, the right half alpha 100 ("solid" in the name: all 255). A name
// with "big" gives 100 x 40.
class PatternImage : public FakeImage
{
public:
    // The words are searched for in the whole path. Since Pictures builds the path from the id,
    // the id alone chooses the pattern, and no picture file has to exist. "missing" fails before a
    // size or texture is set.
    bool LoadFile(const std::string& path, const std::string&) override
    {
        if (path.find("missing") != std::string::npos)
            return false;
        const bool big = path.find("big") != std::string::npos;
        const bool solid = path.find("solid") != std::string::npos;
        width = big ? 100 : 40;
        height = big ? 40 : 20;
        texture = std::make_shared<FakeTexture>(width, height);
        // The alpha is the top byte: 0xC8 is 200 and 0x64 is 100. At width 40, columns 0 to 19 get
        // 200 and columns 20 to 39 get 100.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texture->pixels[size_t(y) * width + x] = (solid || x < width / 2) ? 0xC8FFFFFFu : 0x64FFFFFFu;
        // Runs after the pattern loop, because it raises the alpha of the whole picture from 200
        // to 255.
        if (solid)
            for (auto& pixel : texture->pixels)
                pixel = 0xFFFFFFFFu;
        return true;
    }
    bool SetTexture(std::shared_ptr<Nimbo::ImageTexture> shared) override
    {
        texture = std::dynamic_pointer_cast<FakeTexture>(shared);
        return true;
    }
};

class PatternRenderer : public Nimbo::NullRenderer
{
public:
    // Handing out PatternImage here is what brings the patterns into code that asks the renderer
    // for its images.
    std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<PatternImage>(); }
    std::shared_ptr<Nimbo::ImageTexture> CreateTexture() override { return std::make_shared<FakeTexture>(1, 1); }
};

class SoundApplication : public TestApplication
{
public:
    // SetUp takes the shared pointer to the application itself, which does not exist yet inside a
    // constructor, so creation goes through this function.
    static std::shared_ptr<SoundApplication> Create()
    {
        auto app = std::make_shared<SoundApplication>();
        app->SetUp(app);
        return app;
    }
    void PlaySound(const std::string& name) override { sounds.push_back(name); }
    std::vector<std::string> sounds;
};

class ButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The system gets its services before the manifest and fonts are loaded. After that the
        // order is fixed: file system, then mounts, then the manifest read through them.
        system_.m_renderer = renderer_;
        system_.m_resourceManager = resources_;
        system_.m_application = app_;
        ASSERT_TRUE(Nimbo::PakFileSystemInit("nimbo_tests"));
        // The temporary folder is where Write puts scenes and manifests; the build folder below
        // supplies the font manifest.
        ASSERT_TRUE(Nimbo::PakMount(dir_.Path().string(), nullptr, true));
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, true));
        ASSERT_TRUE(resources_->LoadManifest("properties/ResourceManifest_fonts.xml"));
        resources_->LoadGroup("Init");
        ASSERT_TRUE(resources_->FindFont("FONT_DEFAULT")) << "the demo fonts of the build";
        // Both rectangles are the same 1024 by 768, so a coordinate has the same value in either.
        manager_->SetScreenArea({0, 0, 1024, 768}, {0, 0, 1024, 768});
        // The manager is given a raw pointer, so screen_ stays the owner and has to live as long
        // as the manager uses it.
        screen_->BindSelf(screen_);
        manager_->AddWidget(screen_.get());
        // The function reads touch_ at each call, so a test can switch touch on or off after
        // set-up.
        Nimbo::GetWidgetServices().isTouchActive = [this] { return touch_; };
    }
    void TearDown() override
    {
        // The services are shared beyond this fixture and the function holds this, so it must be
        // taken out before the fixture goes.
        Nimbo::GetWidgetServices().isTouchActive = nullptr;
        // The controller goes while the file system is still up and the members its handlers write
        // to still exist.
        controller_.reset();
        Nimbo::PakFileSystemShutdown();
    }

    void Write(const std::string& name, const std::string& text) { NimboTest::WriteFile(dir_.Path() / name, text); }
    // Pictures the buttons name, declared as a manifest would.
    void Pictures(const std::vector<std::string>& ids)
    {
        // The id "BTN" becomes the path "pics/BTN". A second call overwrites pics.xml, so it lists
        // only the ids of that call.
        std::string body;
        for (const std::string& id : ids)
            body += "<Image id=\"" + id + "\" path=\"pics/" + id + "\"/>\n";
        Write("pics.xml",
              "<ResourceManifest>\n<Resources id=\"Pics\">\n" + body + "</Resources>\n</ResourceManifest>\n");
        ASSERT_TRUE(resources_->LoadManifest("pics.xml"));
    }
    // A scene with the given root clips and variables, attached to a new controller for the screen.
    void Attach(const std::string& root, const std::string& variables)
    {
        Write("layout.xml",
              "<scene>\n<variables>\n" + variables + "\n</variables>\n<root>\n" + root + "\n</root>\n</scene>\n");
        // A second Attach replaces the controller but keeps the lines already in events_. The
        // handlers are set before the scene is loaded, so nothing fired from then on is missed.
        controller_ = Nimbo::TButtonController::CreateForMenu(screen_.get());
        controller_->SetClickHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("click", b); });
        controller_->SetCheckHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("check", b); });
        controller_->SetSlideStartHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("slidestart", b); });
        controller_->SetSlideHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("slide", b); });
        controller_->SetSlideEndHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("slideend", b); });
        controller_->SetEnterHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("enter", b); });
        controller_->SetLeaveHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("leave", b); });
        controller_->SetNextHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("next", b); });
        controller_->SetDialogHandler([this](const std::shared_ptr<Nimbo::TButton>& b) { Note("dialog", b); });
        controller_->LoadScene("layout.xml");
        ASSERT_TRUE(controller_->GetScene()->IsLoaded()) << controller_->GetScene()->GetLoadMessage();
        controller_->AttachToManager(manager_.get());
        // Tests read button positions straight after Attach, with no Tick of their own.
        controller_->Tick();
    }
    // Gives lines such as "click AButton"; a handler called without a button gives "-" in place of
    // the name.
    void Note(const std::string& what, const std::shared_ptr<Nimbo::TButton>& button)
    {
        events_.push_back(what + " " + (button ? button->GetName() : "-"));
    }
    std::shared_ptr<Nimbo::TButton> Button(const std::string& name) { return controller_->FindButtonByName(name); }

    // Pointer events as the input listener hands them to the widget manager (virtual-screen pixels).
    void Move(int x, int y) { manager_->OnPointerMove(x, y); }
    // Code 1 is the left button and -1 the right one.
    void Press(int x, int y, int code = 1) { manager_->OnPointerPress(x, y, code); }
    void Release(int x, int y, int code = 1) { manager_->OnPointerRelease(x, y, code); }
    // The move comes first so that the pointer is already over the target when the press arrives.
    void ClickAt(int x, int y)
    {
        Move(x, y);
        Press(x, y);
        Release(x, y);
    }

    NimboTest::TempDir dir_;
    TestSystem system_;
    std::shared_ptr<PatternRenderer> renderer_ = std::make_shared<PatternRenderer>();
    std::shared_ptr<Nimbo::ResourceManager> resources_ = std::make_shared<Nimbo::ResourceManager>();
    std::shared_ptr<SoundApplication> app_ = SoundApplication::Create();
    // Built from app_, so it must be declared after it: members are initialised in the order they
    // are declared.
    std::shared_ptr<Nimbo::WidgetManager> manager_ = std::make_shared<Nimbo::WidgetManager>(app_.get());
    std::shared_ptr<Nimbo::Widget> screen_ = std::make_shared<Nimbo::Widget>();
    std::shared_ptr<Nimbo::TButtonController> controller_;
    std::vector<std::string> events_;
    bool touch_ = false;
};
