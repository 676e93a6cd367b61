#include "tests/engine/content/ClipTestSupport.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/engine/core/TestApplication.h"

#include "Renderer/Image.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/ResInstance.h"
#include "engine/content/ResourceLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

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

// Pictures whose names start with a prefix wait in the decode step, which runs under the resource lock, until the
// test lets one more through.
class PacedImage : public LoadingImage
{
public:
    struct Pace
    {
        std::string prefix;
        std::mutex lock;
        std::condition_variable changed;
        int permits = 0;
        int entered = 0;
        int passed = 0;
        // Pictures started while another thread waited for the resource lock.
        int startedPastAWaiter = 0;
    };
    explicit PacedImage(Pace& pace) : m_pace(pace) {}
    bool LoadFile(const std::string& path, const std::string& alphaPath) override
    {
        if (path.rfind(m_pace.prefix, 0) == 0) {
            const bool pastAWaiter = Nimbo::CountResourceLockWaiters() > 0;
            std::unique_lock<std::mutex> hold(m_pace.lock);
            m_pace.startedPastAWaiter += pastAWaiter;
            ++m_pace.entered;
            m_pace.changed.notify_all();
            m_pace.changed.wait(hold, [this] { return m_pace.permits > 0; });
            --m_pace.permits;
            ++m_pace.passed;
        }
        return LoadingImage::LoadFile(path, alphaPath);
    }

private:
    Pace& m_pace;
};

class PacedRenderer : public LoadingRenderer
{
public:
    std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<PacedImage>(pace); }
    PacedImage::Pace pace;
};

// Hands out ids in turn; the loader thread calls it.
class CountingSounds : public RecordingSoundManager
{
public:
    bool LoadSoundIntoFreeId(const std::string&, int& id) override
    {
        id = next++;
        return true;
    }
    std::atomic<int> next{0};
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
    // Until another thread waits for the resource lock (which the loader holds over a paced picture).
    static void WaitForALockWaiter()
    {
        while (Nimbo::CountResourceLockWaiters() == 0)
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

// The loader takes the resource lock again for each picture; a look-up on the main thread of a picture that is
// loaded already, a count of a group's loaded pictures, or the unload of another group, waits at most for the
// picture in hand, never for the load. The pictures pass one at a time: each holds the lock in its decode until a
// call of the main thread waits for the lock behind it, and the loader must not start its next picture while that
// call still waits.
TEST_F(GroupLoaderTest, TheMainThreadWaitsAtMostForThePictureInHand)
{
    constexpr int kPictures = 40;
    auto paced = std::make_shared<PacedRenderer>();
    PacedImage::Pace& pace = paced->pace;
    pace.prefix = "MANY/";
    system_.m_renderer = renderer_ = paced;
    Groups({{"MANY", kPictures}, {"OTHER", 3}});
    ASSERT_TRUE(manager_->GetImage("loose/face.png"));
    auto other = manager_->AcquireGroup("OTHER");
    other->LoadNow();
    auto many = manager_->AcquireGroup("MANY");
    ASSERT_TRUE(many->QueueLoad());
    manager_->StartQueuedGroupLoading();

    // Lets the picture in hand finish once someone waits for the lock behind it.
    bool ended = false;
    std::thread pacer([&] {
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(pace.lock);
                pace.changed.wait(hold, [&] { return ended || (pace.entered > pace.passed && pace.permits == 0); });
                if (ended)
                    return;
            }
            WaitForALockWaiter();
            std::lock_guard<std::mutex> hold(pace.lock);
            ++pace.permits;
            pace.changed.notify_all();
        }
    });

    // A frame of the main thread for each picture the loader starts.
    int frames = 0;
    for (int seen = 0;; ++frames) {
        {
            std::unique_lock<std::mutex> hold(pace.lock);
            pace.changed.wait(hold, [&] { return pace.entered > seen || pace.passed == kPictures; });
            if (pace.entered == seen)
                break;
            seen = pace.entered;
        }
        if (frames == 30)
            manager_->UnloadGroup("OTHER");
        else if (frames % 2 == 0)
            EXPECT_TRUE(manager_->GetImage("loose/face.png"));
        else
            EXPECT_LE(manager_->CountLoadedResources("MANY"), kPictures);
    }
    {
        std::lock_guard<std::mutex> hold(pace.lock);
        ended = true;
        pace.changed.notify_all();
    }
    pacer.join();
    WaitForLoader();

    EXPECT_EQ(frames, kPictures);
    EXPECT_EQ(pace.startedPastAWaiter, 0) << "pictures the loader started while a call of the main thread waited";
    EXPECT_EQ(manager_->CountLoadedResources("MANY"), kPictures);
    EXPECT_EQ(manager_->CountLoadedResources("OTHER"), 0);
}

// The same, step by step: with the loader holding the lock over one picture, a look-up that asks meanwhile is
// served as soon as that picture is done, before the loader takes the next.
TEST_F(GroupLoaderTest, ALookUpIsServedBetweenTwoPicturesOfTheLoader)
{
    auto paced = std::make_shared<PacedRenderer>();
    PacedImage::Pace& pace = paced->pace;
    pace.prefix = "STEP/";
    system_.m_renderer = renderer_ = paced;
    Groups({{"STEP", 5}});
    ASSERT_TRUE(manager_->GetImage("loose/face.png"));
    auto step = manager_->AcquireGroup("STEP");
    step->QueueLoad();
    manager_->StartQueuedGroupLoading();
    {
        std::unique_lock<std::mutex> hold(pace.lock);
        ASSERT_TRUE(pace.changed.wait_for(hold, std::chrono::seconds(10), [&] { return pace.entered == 1; }));
    }
    // Lets the picture in hand finish once the look-up below waits for the lock; after that, once the look-up is
    // served or the loader has taken the next picture while the look-up still waits, lets the rest go so the test
    // ends. A served look-up may be slow to say so: the loader's next picture must not pass before it has.
    bool served = false;
    std::thread opener([&] {
        WaitForALockWaiter();
        std::unique_lock<std::mutex> hold(pace.lock);
        ++pace.permits;
        pace.changed.notify_all();
        pace.changed.wait(hold, [&] { return served || (pace.entered > 1 && Nimbo::CountResourceLockWaiters() > 0); });
        pace.permits += 10;
        pace.changed.notify_all();
    });
    EXPECT_TRUE(manager_->GetImage("loose/face.png"));
    int passed = 0;
    {
        std::lock_guard<std::mutex> hold(pace.lock);
        passed = pace.passed;
        served = true;
        pace.permits += 10;
        pace.changed.notify_all();
    }
    EXPECT_EQ(passed, 1) << "pictures the loader finished before the look-up was served";
    opener.join();
    WaitForLoader();
    EXPECT_EQ(manager_->CountLoadedResources("STEP"), 5);
}

// A handle on a group record counts one user for as long as it lives: the group can go once the handle goes.
TEST_F(GroupLoaderTest, ARecordHandleCountsOneUserUntilItGoes)
{
    Groups({{"R", 3}});
    std::shared_ptr<Nimbo::cResGroup> record;
    {
        Nimbo::cResInstance handle = manager_->AcquireGroupRecord("R");
        record = handle.GetGroup();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->userCount.load(), 1);
        handle.LoadNow();
        EXPECT_TRUE(handle.IsLoaded());
        Nimbo::cResInstance moved = std::move(handle);
        EXPECT_FALSE(handle.IsLoaded());
        EXPECT_EQ(record->userCount.load(), 1);
        {
            auto shared = manager_->AcquireGroup("R");
            EXPECT_EQ(record->userCount.load(), 2);
        }
        EXPECT_TRUE(record->loaded) << "another user still holds it";
        EXPECT_EQ(record->userCount.load(), 1);
    }
    EXPECT_EQ(record->userCount.load(), 0);
    EXPECT_FALSE(record->loaded);
    EXPECT_EQ(manager_->CountLoadedResources("R"), 0);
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

// The loading screen's count of a group's resources reads the records under the resource lock while the loader
// thread fills them; sounds are handed to their records under that lock too (the thread sanitizer build checks it).
TEST_F(GroupLoaderTest, SoundsLoadedInTheBackgroundAreCountedAsTheyArrive)
{
    constexpr int kSounds = 60;
    system_.m_soundManager = std::make_shared<CountingSounds>();
    std::string text = "<ResourceManifest>\n<Resources id=\"NOISE\">\n";
    for (int i = 0; i < kSounds; ++i)
        text += "<Sound id=\"S" + std::to_string(i) + "\" path=\"s/" + std::to_string(i) + ".ogg\"/>\n";
    Write("sounds.xml", text + "</Resources>\n</ResourceManifest>\n");
    ASSERT_TRUE(manager_->LoadManifest("sounds.xml"));
    auto group = manager_->AcquireGroup("NOISE");
    ASSERT_TRUE(group->QueueLoad());
    manager_->StartQueuedGroupLoading();
    int last = 0;
    do {
        const int counted = manager_->CountLoadedResources("NOISE");
        EXPECT_GE(counted, last);
        EXPECT_LE(counted, kSounds);
        last = counted;
    } while (manager_->IsLoaderBusy());
    EXPECT_EQ(manager_->CountLoadedResources("NOISE"), kSounds);
}

} // namespace
