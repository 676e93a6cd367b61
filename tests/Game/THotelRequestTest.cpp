/*
 * Checks how a THotelRequest is created, which state it starts in, whom it links to and how a
 * point is tested against a clip. Requests are made either around an existing item or with a new
 * item of a given kind. Lifetimes are probed by dropping one shared pointer and asking the
 * remaining object for the other. The fixture runs the base SetUp first and then loads a small
 * level whose clips serve only the hit test.
 */
#include "Game/HotelRequest.h"

#include "Common/Customer.h"
#include "Common/HotelItem.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

class THotelRequestTest : public HotelTest::HotelObjectTest
{
protected:
    void SetUp() override
    {
        HotelObjectTest::SetUp();
        // The picture of Bubble sits inside Holder, so a hit needs a search below the direct
        // children, while Empty holds clips but no picture at any depth.
        LoadLevel("", R"(<clip name="Bubble" transx="100" transy="200"><clip name="Frame"/>
  <clip name="Holder"><Image name="Icon" Path="ONE"/></clip></clip>
<clip name="Empty" transx="100" transy="200"><clip name="Inner"/></clip>)");
    }
};

TEST_F(THotelRequestTest, ADelayAboveZeroStartsPendingAndNoneStartsActive)
{
    auto guest = std::make_shared<TCustomer>();
    auto item = THotelItem::Create(game, nullptr, 2, nullptr, nullptr);
    const struct
    {
        float delay;
        int state;
    } cases[] = {{0.5f, TRequest::kPending}, {0.0f, TRequest::kActive}, {-1.0f, TRequest::kActive}};
    for (const auto& c : cases) {
        auto request = THotelRequest::Create(game, guest, item, c.delay);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetState(), c.state) << c.delay;
        EXPECT_FALSE(request->IsVisible());
        EXPECT_EQ(request->GetSelf(), request);
        EXPECT_EQ(request->GetItem(), item);
    }
    EXPECT_FALSE(item->GetSource()) << "an existing item keeps its own source";
}

TEST_F(THotelRequestTest, ANewItemHasTheKindAndTheRequestAsItsWeakSource)
{
    auto guest = std::make_shared<TCustomer>();
    auto request = THotelRequest::CreateWithNewItem(game, guest, 3, 0.0f);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->GetItem());
    EXPECT_EQ(request->GetItem()->GetKind(), 3);
    EXPECT_EQ(request->GetItem()->GetSource(), request);
    EXPECT_EQ(request->GetCustomer(), guest);

    // The item does not keep its request alive.
    std::shared_ptr<TItem> item = request->GetItem();
    // The local pointer above keeps the item alive, so its source can still be asked for after the
    // request is gone.
    request.reset();
    EXPECT_FALSE(item->GetSource());

    EXPECT_FALSE(THotelRequest::CreateWithNewItem(game, guest, 99, 0.0f)) << "no request type 99";
}

TEST_F(THotelRequestTest, TheCustomerIsTheSourceWhileItLivesAndIsAGuest)
{
    auto guest = std::make_shared<TCustomer>();
    auto request = THotelRequest::CreateWithNewItem(game, guest, 1, 0.0f);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->GetCustomer(), guest);
    guest.reset();
    EXPECT_FALSE(request->GetCustomer());

    // A source that is no TCustomer still gives a valid request, only without a customer.
    auto other = std::make_shared<TRequestSource>();
    auto notAGuest = THotelRequest::CreateWithNewItem(game, other, 1, 0.0f);
    ASSERT_TRUE(notAGuest);
    EXPECT_FALSE(notAGuest->GetCustomer());
}

TEST_F(THotelRequestTest, APointHitsThePictureRectangleCentredOnItsClip)
{
    // "ONE" is 64 x 32, its clip at (100, 200): the rectangle is [68, 132) x [184, 216).
    const struct
    {
        int x, y;
        bool hit;
    } points[] = {{68, 184, true}, {131, 215, true}, {100, 200, true}, {132, 200, false},
                  {100, 216, false}, {67, 200, false}, {100, 183, false}};
    // Columns 68 to 131 hit and 132 misses: the left and top edges belong to the rectangle, the
    // right and bottom ones do not.
    for (const auto& p : points)
        EXPECT_EQ(THotelRequest::ClipContainsPoint(Find("Bubble"), p.x, p.y), p.hit) << p.x << "," << p.y;
    EXPECT_FALSE(THotelRequest::ClipContainsPoint(Find("Empty"), 100, 200)) << "no picture in the tree";
    EXPECT_FALSE(THotelRequest::ClipContainsPoint(nullptr, 100, 200));
}

} // namespace
