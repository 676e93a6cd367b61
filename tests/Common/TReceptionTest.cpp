#include "Common/Reception.h"

#include "Common/Customer.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"

#include "tests/Common/LevelSceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;

// Desk 1's places in graph order 3, 1, 2 (place 2 has its "Wait" node), place 4 only in stage bit 1, a place whose
// number is no number, two places numbered 5 (graph order Five, FiveToo) and a node one character too long.
const char kDesk[] = R"(<graph name="Hall">
  <node name="Three" id="Reception01Slot03" transx="30"/>
  <node name="One" id="Reception01Slot01" transx="10"/>
  <node name="Two" id="Reception01Slot02" transx="20"/>
  <node name="TwoWait" id="Reception01Slot02Wait" transx="20" transy="-10"/>
  <node name="Four" id="Reception01Slot04" transx="40" group="10"/>
  <node name="Odd" id="Reception01SlotXY" transx="50"/>
  <node name="Five" id="Reception01Slot05" transx="60"/>
  <node name="FiveToo" id="Reception01Gate05" transx="61"/>
  <node name="Long" id="Reception01Slot001" transx="70"/>
</graph>)";

class TReceptionTest : public LevelSceneTest
{
protected:
    std::shared_ptr<TReception> Desk(std::uint32_t mask = 1)
    {
        LoadLevel("", kDesk, mask);
        return TReception::Create(1, game);
    }
    std::shared_ptr<TCustomer> Customer(const std::string& name)
    {
        auto customer = std::make_shared<TCustomer>();
        EXPECT_TRUE(customer->Setup(customer, game, Clip::CreateDetached(name), nullptr));
        return customer;
    }
    // The place number each customer's place reference names, -1 for none.
    static std::vector<int> Places(const std::vector<std::shared_ptr<TCustomer>>& customers)
    {
        std::vector<int> out;
        for (const auto& customer : customers)
            out.push_back(customer->GetPlace() ? customer->GetPlace()->number : -1);
        return out;
    }
    // The occupants' clip names by place, "-" for a free place.
    static std::string Occupants(const TReception& desk)
    {
        std::string out;
        for (const auto& slot : desk.GetSlots()) {
            const auto occupant = slot->occupant.lock();
            out += occupant ? occupant->GetClip()->GetName() : "-";
        }
        return out;
    }
    // Takes a free place and stands there, as the hotel's guests do.
    static std::shared_ptr<TReceptionSlot> Seat(TReception& desk, const std::shared_ptr<TCustomer>& customer)
    {
        auto slot = desk.TakeFreeSlot(customer);
        customer->SetPlace(slot);
        return slot;
    }
};

TEST_F(TReceptionTest, PlacesComeFromTheGraphInNumberOrder)
{
    auto desk = Desk();
    ASSERT_TRUE(desk);
    std::vector<std::string> nodes;
    for (const auto& slot : desk->GetSlots()) {
        nodes.push_back(slot->node->name + "/" + slot->waitingNode->name);
        EXPECT_EQ(slot->reception.lock(), desk);
    }
    EXPECT_EQ(nodes,
              (std::vector<std::string>{"One/One", "Two/TwoWait", "Three/Three", "Five/Five", "FiveToo/FiveToo"}))
        << "place 4 is not in this stage, XY is no number, the long id is no place";
    EXPECT_FALSE(TReception::Create(2, game)) << "a desk without places";
    EXPECT_FALSE(TReception::Create(1, std::weak_ptr<IGame>())) << "no level";

    std::vector<int> handed;
    std::vector<std::shared_ptr<TCustomer>> customers;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        customers.push_back(Customer(name));
        handed.push_back(desk->TakeFreeSlot(customers.back())->number);
    }
    EXPECT_EQ(handed, (std::vector<int>{1, 2, 3, 5, 5}));
    EXPECT_FALSE(desk->HasFreeSlot());
    EXPECT_FALSE(desk->TakeFreeSlot(Customer("F")));
    EXPECT_FALSE(desk->TakeFreeSlot(nullptr));

    customers[1].reset();
    EXPECT_TRUE(desk->HasFreeSlot()) << "a place whose occupant is gone is free";
    EXPECT_EQ(desk->TakeFreeSlot(Customer("G"))->number, 2);
}

TEST_F(TReceptionTest, TheQueueMovesForwardInOrder)
{
    auto desk = Desk();
    auto a = Customer("A");
    auto b = Customer("B");
    const auto& slots = desk->GetSlots();
    desk->OccupySlot(slots[1], a);
    a->SetPlace(slots[1]);
    desk->OccupySlot(slots[3], b);
    b->SetPlace(slots[3]);
    EXPECT_EQ(Occupants(*desk), "-A-B-");
    desk->ShiftQueue();
    EXPECT_EQ(Occupants(*desk), "AB---");
    EXPECT_EQ(Places({a, b}), (std::vector<int>{1, 2}));
    EXPECT_FALSE(slots[3]->releaseCallback);

    // Leaving frees the place; the one behind moves up on the next shift.
    a->LeavePlace();
    EXPECT_FALSE(a->GetPlace());
    EXPECT_EQ(Occupants(*desk), "-B---");
    desk->ShiftQueue();
    EXPECT_EQ(Occupants(*desk), "B----");
}

// Occupying a taken place frees it from its occupant, whose own reference stays; that customer leaving later must
// not free the place of the one now in it.
TEST_F(TReceptionTest, ADisplacedCustomerLeavingDoesNotFreeItsSuccessorsPlace)
{
    auto desk = Desk();
    auto a = Customer("A");
    auto b = Customer("B");
    auto slot = Seat(*desk, a);
    desk->OccupySlot(slot, b);
    b->SetPlace(slot);
    EXPECT_EQ(a->GetPlace(), slot) << "left unchanged";
    EXPECT_EQ(slot->occupant.lock(), b);
    a->LeavePlace();
    EXPECT_FALSE(a->GetPlace());
    EXPECT_EQ(slot->occupant.lock(), b) << "B keeps its place";
    EXPECT_EQ(desk->TakeFreeSlot(Customer("C"))->number, 2) << "no second guest in place 1";
    b->OnRemoved();
    EXPECT_TRUE(slot->occupant.expired());
    desk->OccupySlot(nullptr, a);
}

} // namespace
