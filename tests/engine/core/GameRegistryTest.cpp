/*
 * Checks lookup by title in the process-wide game registry and how a title sets the current
 * descriptor. The registry holds plain pointers, here to descriptors on each test's own stack. The
 * fixture therefore empties the list before a test, and puts the earlier one back once those
 * descriptors are gone.
 */
#include "engine/core/GameRegistry.h"

#include "engine/core/GameDescriptor.h"

#include <gtest/gtest.h>

namespace {
// Tests register their own descriptors and put the process registry back afterwards.
class GameRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = GameRegistry::Instance();
        m_savedCurrent = GameRegistry::Current();
        GameRegistry::Instance().clear();
    }
    void TearDown() override
    {
        GameRegistry::Instance() = m_saved;
        // Select looks the title up, so the list has to be back first. With no earlier selection,
        // a title meant to match nothing clears the current descriptor, as "Other" does below.
        GameRegistry::Select(m_savedCurrent ? m_savedCurrent->title : std::string("\x01none"));
    }

    std::vector<GameDescriptor*> m_saved;
    GameDescriptor* m_savedCurrent = nullptr;
};
} // namespace

TEST_F(GameRegistryTest, FindComparesWholeTitlesWithLetterCase)
{
    GameDescriptor hotel;
    hotel.title = "Murkwell";
    GameRegistry::Register(&hotel);
    EXPECT_EQ(GameRegistry::Find("Murkwell"), &hotel);
    for (const char* miss : {"murkwell", "MURKWELL", "Murkwel", "Murkwell ", ""})
        EXPECT_EQ(GameRegistry::Find(miss), nullptr) << miss;
}

TEST_F(GameRegistryTest, FirstRegisteredOfOneTitleWins)
{
    GameDescriptor first, second;
    first.title = second.title = "Murkwell";
    GameRegistry::Register(&first);
    GameRegistry::Register(&second);
    EXPECT_EQ(GameRegistry::Find("Murkwell"), &first);
}

TEST_F(GameRegistryTest, SelectSetsOrClearsTheCurrentDescriptor)
{
    GameDescriptor hotel;
    hotel.title = "Murkwell";
    GameRegistry::Register(&hotel);
    EXPECT_EQ(GameRegistry::Current(), nullptr);
    GameRegistry::Select("Murkwell");
    EXPECT_EQ(GameRegistry::Current(), &hotel);
    GameRegistry::Select("Other");
    EXPECT_EQ(GameRegistry::Current(), nullptr);
}
