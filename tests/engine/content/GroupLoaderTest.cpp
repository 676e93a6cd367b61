#include "tests/engine/content/ClipTestSupport.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/engine/core/TestApplication.h"

#include "Renderer/Image.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/ResInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

// Counts the loader's reports; the load-finished notification may come from the loader thread.
class LoaderApplication : public TestApplication
{
public:
    static std::shared_ptr<LoaderApplication> Create()
    {
        auto app = std::make_shared<LoaderApplication>();
        app->SetUp(app);
        return app;
    }
    bool OnLoadStart(int total) override
    {
        ++starts;
        startTotal = total;
        return TestApplication::OnLoadStart(total);
    }
    void NotifyLoadFinished() override
    {
        ++finished;
        TestApplication::NotifyLoadFinished();
    }
    std::atomic<int> starts{0};
    std::atomic<int> finished{0};
    int startTotal = -1;
};

// Image loads wait until the test opens the gate, so the test can act while the loader is busy.
class GatedManager : public Nimbo::ResourceManager
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }

protected:
    bool LoadImage(ImageRes& record, bool noAlpha) override
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return open; });
        hold.unlock();
        return ResourceManager::LoadImage(record, noAlpha);
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
};

class GroupLoaderTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        system_.m_application = app_;
    }
    void TearDown() override
    {
        manager_->JoinLoader();
        ContentTest::TearDown();
    }
    // A manifest with groups of that many images each.
    void Groups(const std::vector<std::pair<std::string, int>>& groups)
    {
        std::string text = "<ResourceManifest>\n";
        for (const auto& group : groups) {
            text += "<Resources id=\"" + group.first + "\">\n";
            for (int i = 0; i < group.second; ++i)
                text += "<Image id=\"" + group.first + std::to_string(i) + "\" path=\"" + group.first + "/" +
                        std::to_string(i) + ".png\"/>\n";
            text += "</Resources>\n";
        }
        Write("groups.xml", text + "</ResourceManifest>\n");
        ASSERT_TRUE(manager_->LoadManifest("groups.xml"));
    }
    void WaitForLoader()
    {
        while (manager_->IsLoaderBusy())
            std::this_thread::yield();
    }

    std::shared_ptr<LoaderApplication> app_ = LoaderApplication::Create();
};

// The main thread keeps looking up loose pictures and drawing while a few hundred load in the background.
TEST_F(GroupLoaderTest, BackgroundLoadRunsBesideTheMainThread)
{
    Groups({{"BIG", 300}});
    auto group = manager_->AcquireGroup("BIG");
    ASSERT_TRUE(group->QueueLoad());
    EXPECT_EQ(manager_->GetLoadTotal(), 300);
    manager_->StartQueuedGroupLoading();
    EXPECT_EQ(app_->starts.load(), 1);
    EXPECT_EQ(app_->startTotal, 300);

    RecordingGraphics graphics;
    int lookups = 0;
    int lastDone = 0;
    do {
        const std::string loose = "loose/" + std::to_string(lookups++ % 50) + ".png";
        Nimbo::TImageExRenderable picture(loose);
        picture.Draw(graphics, Nimbo::Matrix3());
        // The progress the loading screen shows only grows and never passes the total. (The group being marked
        // loaded while the loader is still busy is a normal moment at the end of its run.)
        const int done = app_->GetLoadDone();
        EXPECT_GE(done, lastDone);
        EXPECT_LE(done, 300);
        lastDone = done;
    } while (manager_->IsLoaderBusy() || lookups < 50);

    EXPECT_TRUE(group->IsLoaded());
    EXPECT_EQ(manager_->CountLoadedResources("BIG"), 300);
    EXPECT_EQ(app_->GetLoadDone(), 300);
    EXPECT_EQ(app_->finished.load(), 1);
    EXPECT_EQ(manager_->GetLoadTotal(), 0);
    EXPECT_TRUE(manager_->GetLoadingNames().empty());
    EXPECT_TRUE(manager_->IsGroupLoaded("BIG"));
}

// A synchronous load on the main thread while the loader works through another group: each keeps its own place.
TEST_F(GroupLoaderTest, LoadNowBesideTheLoaderLoadsBothGroupsWhole)
{
    Groups({{"BACK", 200}, {"FRONT", 120}});
    auto back = manager_->AcquireGroup("BACK");
    auto front = manager_->AcquireGroup("FRONT");
    back->QueueLoad();
    manager_->StartQueuedGroupLoading();
    front->LoadNow();
    EXPECT_TRUE(front->IsLoaded());
    EXPECT_EQ(manager_->CountLoadedResources("FRONT"), 120);
    WaitForLoader();
    EXPECT_TRUE(back->IsLoaded());
    EXPECT_EQ(manager_->CountLoadedResources("BACK"), 200);
}

TEST_F(GroupLoaderTest, QueueingCountsEachGroupOnceAndAnEmptyQueueStartsNothing)
{
    Groups({{"A", 3}, {"B", 2}});
    manager_->StartQueuedGroupLoading();
    EXPECT_FALSE(manager_->IsLoaderBusy());
    EXPECT_EQ(app_->starts.load(), 0);

    auto a = manager_->AcquireGroup("A");
    auto b = manager_->AcquireGroup("B");
    a->QueueLoad();
    a->QueueLoad();
    b->QueueLoad();
    EXPECT_EQ(manager_->GetLoadTotal(), 5);
    b->LoadNow(); // loaded while queued: the loader passes it over
    manager_->StartQueuedGroupLoading();
    WaitForLoader();
    EXPECT_TRUE(a->IsLoaded());
    a->QueueLoad(); // loaded already
    EXPECT_EQ(manager_->GetLoadTotal(), 0);
    EXPECT_EQ(app_->finished.load(), 1);
}

// Handles are shared per name and count one user; the group goes with the last holder.
TEST_F(GroupLoaderTest, GroupsUnloadWithTheirLastHandle)
{
    Groups({{"G1", 4}});
    auto first = manager_->AcquireGroup("G1");
    auto second = manager_->AcquireGroup("G1");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetGroup()->userCount.load(), 1);
    first->LoadNow();
    auto record = first->GetGroup();
    first.reset();
    EXPECT_TRUE(record->loaded);
    second.reset();
    EXPECT_FALSE(record->loaded);
    EXPECT_EQ(manager_->CountLoadedResources("G1"), 0);
}

// A handle dropped while its group waits for or is on the loader's list leaves the group to the loader.
TEST_F(GroupLoaderTest, DroppingAHandleDuringItsBackgroundLoadKeepsTheGroup)
{
    auto gated = std::make_shared<GatedManager>();
    system_.m_resourceManager = manager_ = gated;
    Groups({{"G2", 4}});
    auto queued = manager_->AcquireGroup("G2");
    auto record = queued->GetGroup();
    queued->QueueLoad();
    manager_->StartQueuedGroupLoading();
    // The loader holds its lock while it waits at the gate: dropping the handle must not wait for it.
    queued.reset();
    gated->Open();
    WaitForLoader();
    EXPECT_TRUE(record->loaded);
    EXPECT_EQ(manager_->CountLoadedResources("G2"), 4);
}

// Quitting in the middle of a load stops the loader after its current step; the manager can load again later.
TEST_F(GroupLoaderTest, JoiningMidLoadStopsTheLoader)
{
    Groups({{"LONG", 400}});
    auto group = manager_->AcquireGroup("LONG");
    group->QueueLoad();
    manager_->StartQueuedGroupLoading();
    manager_->JoinLoader();
    EXPECT_FALSE(manager_->IsLoaderBusy());
    EXPECT_EQ(group->IsLoaded(), manager_->CountLoadedResources("LONG") == 400);
    group->LoadNow();
    EXPECT_EQ(manager_->CountLoadedResources("LONG"), 400);
}

} // namespace
