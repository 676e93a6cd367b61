#include "engine/content/LoadArena.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipVar.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/content/Waver.h"

#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Nimbo;

namespace {

constexpr std::size_t kChunk = LoadArena::kChunkSize;

bool Aligned(const void* block, std::size_t align)
{
    return reinterpret_cast<std::uintptr_t>(block) % align == 0;
}

TEST(LoadArenaTest, BlocksOfEverySizeStayApartAlignedAndAreGivenBack)
{
    struct Case
    {
        std::size_t size;
        std::size_t align;
        int count;
    } cases[] = {
        {1, 1, 3},                                // odd sizes before aligned ones
        {24, 8, 6000},                            // many small blocks: several chunks are filled and left
        {40, 16, 2000},                           //
        {LoadArena::kLargeBlock - 1, 16, 20},     // the largest block that shares a chunk
        {LoadArena::kLargeBlock, 8, 3},           // the smallest with a chunk of its own
        {kChunk - 16, 16, 2},                     // exactly a chunk with its header
        {kChunk, 8, 2},                           // a chunk and its header: two chunks' worth
        {3 * kChunk + 5, 16, 2},                  //
    };
    const std::size_t before = LoadArena::ChunksHeld();
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    {
        const LoadArena::Scope scope;
        for (const Case& c : cases) {
            for (int i = 0; i < c.count; ++i) {
                auto* block = static_cast<unsigned char*>(LoadArena::AllocateFromCurrent(c.size, c.align));
                ASSERT_TRUE(Aligned(block, c.align)) << c.size;
                std::memset(block, static_cast<int>(blocks.size() & 0xFF), c.size);
                blocks.emplace_back(block, c.size);
            }
        }
        EXPECT_GT(LoadArena::ChunksHeld(), before);
    }
    // No block overlaps another: each still holds its own pattern.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        const unsigned char mark = static_cast<unsigned char>(i & 0xFF);
        EXPECT_TRUE(block[0] == mark && block[size - 1] == mark && block[size / 2] == mark) << "block " << i;
    }
    // Chunks go as their last block goes, in any order, after the arena has ended.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        LoadArena::Release(blocks[i].first);
    EXPECT_GT(LoadArena::ChunksHeld(), before);
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        LoadArena::Release(blocks[i].first);
    EXPECT_EQ(LoadArena::ChunksHeld(), before);
}

TEST(LoadArenaTest, OnlyTheThreadWithAScopeTakesItsBlocksFromAnArena)
{
    const std::size_t before = LoadArena::ChunksHeld();
    auto outside = MakeShared<TClipVar>(1);
    EXPECT_EQ(LoadArena::ChunksHeld(), before);
    std::shared_ptr<TClipVar> inside, otherThread;
    {
        const LoadArena::Scope scope;
        {
            // A scope inside a scope shares the outer arena and ending it ends nothing.
            const LoadArena::Scope inner;
            inside = MakeShared<TClipVar>(2);
        }
        EXPECT_TRUE(LoadArena::Active());
        EXPECT_EQ(LoadArena::ChunksHeld(), before + 1);
        std::thread([&otherThread]() { otherThread = MakeShared<TClipVar>(3); }).join();
        EXPECT_EQ(LoadArena::ChunksHeld(), before + 1);
    }
    EXPECT_FALSE(LoadArena::Active());
    EXPECT_EQ(LoadArena::ChunksHeld(), before + 1);
    EXPECT_EQ(outside->integer + inside->integer + otherThread->integer, 6);
    inside.reset();
    EXPECT_EQ(LoadArena::ChunksHeld(), before);
}

// Blocks are released on several threads at once while the arena goes on handing out more: the chunks' counts
// must end at zero exactly once each (the thread sanitizer build checks the counting too).
TEST(LoadArenaTest, BlocksReleasedOnOtherThreadsGiveTheirChunksBack)
{
    using Payload = std::array<std::uint64_t, 6>;
    constexpr int kPerThread = 8000;
    const std::size_t before = LoadArena::ChunksHeld();
    {
        const LoadArena::Scope scope;
        std::vector<std::shared_ptr<Payload>> first, second;
        for (int i = 0; i < kPerThread; ++i) {
            first.push_back(MakeShared<Payload>());
            second.push_back(MakeShared<Payload>());
            (*first.back())[0] = (*second.back())[5] = std::uint64_t(i);
        }
        auto drop = [](std::vector<std::shared_ptr<Payload>> blocks) {
            std::uint64_t sum = 0;
            for (auto& block : blocks) {
                sum += (*block)[0] + (*block)[5];
                block.reset();
            }
            return sum;
        };
        std::uint64_t sums[2] = {};
        std::thread one([&]() { sums[0] = drop(std::move(first)); });
        std::thread two([&]() { sums[1] = drop(std::move(second)); });
        std::vector<std::shared_ptr<Payload>> more;
        for (int i = 0; i < kPerThread; ++i)
            more.push_back(MakeShared<Payload>());
        one.join();
        two.join();
        const std::uint64_t expected = std::uint64_t(kPerThread) * (kPerThread - 1) / 2;
        EXPECT_EQ(sums[0], expected);
        EXPECT_EQ(sums[1], expected);
    }
    EXPECT_EQ(LoadArena::ChunksHeld(), before);
}

std::string SceneText(const std::string& library, const std::string& root)
{
    return "<?xml version=\"1.0\"?>\n<scene>\n<library>" + library + "</library>\n<root>" + root +
           "</root>\n</scene>\n";
}

// A clip with each kind of content and modifier the reader makes without resources.
const char* const kRoom = R"(<clip name="room" transx="5">
    <int name="count" value="42"/>
    <waver name="wave" fWaveSpeedX="2"><clip name="inner"/></waver>
    <import id="Template" name="copy"/>
    <Animation name="anim" jumpto="idle"><clip name="PIVOT_door"><clip name="door"/></clip>
      <Timelines Id="t"><Timeline Id="door"><KeyFrame><Time value="0"/><Position x="3" y="4"/></KeyFrame>
      <KeyFrame><Time value="10"/><Position x="5" y="6"/></KeyFrame></Timeline>
      <NamedFrames><NamedFrame Name="idle" Time="10" Command="stop"/></NamedFrames></Timelines>
    </Animation>
  </clip>)";
const char* const kTemplate = R"(<clip name="Template"><int name="inside" value="7"/></clip>)";

class LoadArenaSceneTest : public NimboTest::MountedFolderTest
{
protected:
    std::shared_ptr<Scene> Load(const std::string& file)
    {
        auto scene = Scene::Create();
        EXPECT_TRUE(scene->Load(file)) << scene->GetLoadMessage();
        return scene;
    }

    // What a room read from kRoom holds, checked through the clip alone.
    static void ExpectRoom(const std::shared_ptr<Clip>& room)
    {
        ASSERT_TRUE(room);
        EXPECT_EQ(room->GetName(), "room");
        EXPECT_FLOAT_EQ(room->GetPosition().x, 5.0f);
        auto count = std::dynamic_pointer_cast<TClipVar>(room->FindChild("count")->GetContent());
        ASSERT_TRUE(count);
        EXPECT_EQ(count->integer, 42);
        auto wave = room->FindChild("wave");
        ASSERT_TRUE(wave && wave->GetTransModifier());
        EXPECT_TRUE(wave->FindChild("inner"));
        auto copy = room->FindChild("copy.inside");
        ASSERT_TRUE(copy);
        EXPECT_EQ(std::dynamic_pointer_cast<TClipVar>(copy->GetContent())->integer, 7);
        auto anim = room->FindChild("anim");
        ASSERT_TRUE(anim);
        auto animation = std::dynamic_pointer_cast<TTimeAnimation>(anim->GetContent());
        ASSERT_TRUE(animation && animation->GetTimelines().size() == 1u);
        const TTimeline& timeline = animation->GetTimelines()[0];
        ASSERT_EQ(timeline.keys.size(), 2u);
        EXPECT_FLOAT_EQ(timeline.keys[1].Position()->y, 6.0f);
        EXPECT_TRUE(anim->FindChild("PIVOT_door.door"));
    }

    const std::size_t m_before = LoadArena::ChunksHeld();
};

TEST_F(LoadArenaSceneTest, ClipsAndContentsOutliveTheirSceneAndKeepOnlyTheirChunks)
{
    Put("rooms.xml", SceneText(kTemplate, kRoom));
    auto scene = Load("rooms.xml");
    auto room = scene->FindClip("_root.room");
    auto count = scene->FindClipContent("_root.room.count");
    auto templateClip = scene->FindClip("_library.Template");
    ExpectRoom(room);
    EXPECT_GT(LoadArena::ChunksHeld(), m_before);
    scene.reset();
    ExpectRoom(room);
    // A copy made outside a load is the caller's own: it lives on after everything it came from.
    auto copy = room->Clone();
    room.reset();
    templateClip.reset();
    EXPECT_EQ(std::dynamic_pointer_cast<TClipVar>(count)->integer, 42);
    count.reset();
    EXPECT_EQ(LoadArena::ChunksHeld(), m_before);
    ExpectRoom(copy);
}

TEST_F(LoadArenaSceneTest, AScenesClipsMayBeReleasedOnAnotherThread)
{
    Put("rooms.xml", SceneText(kTemplate, std::string(kRoom) + "<clip name=\"second\">" + kRoom + "</clip>"));
    auto scene = Load("rooms.xml");
    auto kept = scene->FindClip("_root.second.room");
    std::thread([moved = std::move(scene)]() mutable { moved.reset(); }).join();
    ExpectRoom(kept);
    std::thread([moved = std::move(kept)]() mutable { moved.reset(); }).join();
    EXPECT_EQ(LoadArena::ChunksHeld(), m_before);
}

TEST_F(LoadArenaSceneTest, ClipsMergedFromASceneLoadedDuringTheLoadStayWhole)
{
    // The merged file's scene is loaded and released inside the outer load; its clips move into the outer scene.
    Put("merged.xml", SceneText(kTemplate, std::string(kRoom) + R"(<clip name="left"><int value="1"/></clip>)"));
    Put("outer.xml", SceneText("", R"(<clip name="holder"><merge scene="merged.xml"/></clip><clip name="after"/>)"));
    auto scene = Load("outer.xml");
    ExpectRoom(scene->FindClip("_root.holder.room"));
    EXPECT_TRUE(scene->FindClip("_root.holder.left"));
    EXPECT_TRUE(scene->FindClip("_root.after"));
    scene.reset();
    EXPECT_EQ(LoadArena::ChunksHeld(), m_before);
}

TEST_F(LoadArenaSceneTest, LoadsInARowGiveTheirChunksBack)
{
    std::string rooms;
    for (int i = 0; i < 400; ++i)
        rooms += "<clip name=\"r" + std::to_string(i) + "\">" + kRoom + "</clip>";
    Put("many.xml", SceneText(kTemplate, rooms));
    auto scene = Load("many.xml");
    const std::size_t held = LoadArena::ChunksHeld() - m_before;
    EXPECT_GT(held, 1u);
    for (int round = 0; round < 10; ++round) {
        // A second load into the same scene drops the trees of the first; a new scene drops the old one.
        EXPECT_TRUE(scene->Load("many.xml"));
        EXPECT_EQ(LoadArena::ChunksHeld() - m_before, held) << round;
        scene = Load("many.xml");
        EXPECT_EQ(LoadArena::ChunksHeld() - m_before, held) << round;
    }
    ExpectRoom(scene->FindClip("_root.r399.room"));
    scene.reset();
    EXPECT_EQ(LoadArena::ChunksHeld(), m_before);
}

} // namespace

namespace {

// A clip's children filled while a scope is open live in the arena; the list grown after the scope has closed moves
// to the heap and gives its arena block back, and a list made outside any scope never touches an arena.
TEST(LoadArenaTest, ChildListsFilledInALoadGiveTheirBlocksBackWhenTheyGrowOrGo)
{
    const std::size_t before = LoadArena::ChunksHeld();
    auto parent = Clip::CreateDetached("parent");
    {
        LoadArena::Scope scope;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(parent->AddChild(Clip::CreateDetached("in_" + std::to_string(i))));
    }
    // The clips and the list hold the chunk.
    EXPECT_EQ(LoadArena::ChunksHeld(), before + 1);
    // Grown past its room on the heap; the clips made in the scope still hold the chunk.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(parent->AddChild(Clip::CreateDetached("out_" + std::to_string(i))));
    ASSERT_EQ(parent->GetChildCount(), 23);
    EXPECT_EQ(parent->GetChild(0)->GetName(), "in_0");
    EXPECT_EQ(parent->GetChild(22)->GetName(), "out_19");
    EXPECT_EQ(LoadArena::ChunksHeld(), before + 1);
    // A copy of the list made in a second scope takes a chunk of that scope's arena, and keeps the clips made in
    // the first one alive after the parent lets them go.
    Clip::Children copy;
    {
        LoadArena::Scope scope;
        copy = parent->GetChildren();
    }
    EXPECT_EQ(LoadArena::ChunksHeld(), before + 2);
    parent->RemoveAllChildren();
    EXPECT_EQ(LoadArena::ChunksHeld(), before + 2);
    copy.clear();
    copy.shrink_to_fit();
    EXPECT_EQ(LoadArena::ChunksHeld(), before);
    // A list too long to share a chunk goes to the heap even in a scope.
    {
        LoadArena::Scope scope;
        std::vector<int, LoadListAllocator<int>> numbers(LoadArena::kLargeBlock, 7);
        EXPECT_EQ(LoadArena::ChunksHeld(), before);
        EXPECT_EQ(numbers.back(), 7);
    }
}

} // namespace
