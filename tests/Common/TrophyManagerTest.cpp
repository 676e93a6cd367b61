#include "Common/TrophyManager.h"

#include "engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TrophyManagerTest : public NimboTest::MountedFolderTest
{
protected:
    std::shared_ptr<TTrophyManager> Make()
    {
        return TTrophyManager::Create(
            {},
            [this] {
                ++lookups;
                return -1;
            },
            [this](const std::shared_ptr<TTrophyManager>&, const std::shared_ptr<TApplication>&) {
                ++made;
                return std::shared_ptr<TTrophy>();
            });
    }
    int lookups = 0;
    int made = 0;
};

// The description file is read but given no meaning: with it, without it, or empty, the list stays empty and the
// notifications reach nobody.
TEST_F(TrophyManagerTest, TheListStaysEmptyWhateverTheDescriptionHolds)
{
    const char* descriptions[] = {nullptr, "", "trophies = { { id = 'FIRST_GUEST', stars = 3 } }\n"};
    for (const char* description : descriptions) {
        if (description)
            Put("properties/trophy.lua", description);
        auto manager = Make();
        ASSERT_TRUE(manager);
        EXPECT_TRUE(manager->GetTrophies().empty());
        manager->NotifySessionStart();
        manager->NotifyProfileSaved();
        EXPECT_EQ(lookups, 0);
        EXPECT_EQ(made, 0);
    }
}

// A broken pak may state any length for the description; start-up reads what it holds and goes on.
TEST_F(TrophyManagerTest, ADescriptionWhosePakStatesAHugeLengthIsReadAsItsData)
{
    if (!NimboTest::ZipAvailable())
        GTEST_SKIP() << "zip is not installed";
    Put("pak/properties/trophy.lua", "trophies = {}\n");
    const auto pak = m_tmp.Path() / "broken.pak";
    ASSERT_TRUE(
        NimboTest::MakeZipStatingLength(m_tmp.Path() / "pak", "properties/trophy.lua", pak, std::uint64_t(1) << 50));
    ASSERT_TRUE(Nimbo::PakMount(pak.string(), nullptr, false));
    std::shared_ptr<TTrophyManager> manager;
    ASSERT_NO_THROW(manager = Make());
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->GetTrophies().empty());
}

} // namespace
