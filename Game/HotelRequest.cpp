/*
 * Makes guest requests, either around an existing item or together with a new one, and tests
 * whether a point hits a clip's picture. Both factories store the request's own weak pointer
 * before Init and return null when Init fails.
 */
#include "Game/HotelRequest.h"

#include "Common/Customer.h"
#include "Common/HotelItem.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/core/Log.h"

#include <cmath>

std::shared_ptr<THotelRequest> THotelRequest::Create(const std::shared_ptr<IGame>& game,
                                                     const std::shared_ptr<TRequestSource>& source,
                                                     const std::shared_ptr<TItem>& item, float delay)
{
    auto request = std::make_shared<THotelRequest>();
    // Set before Init so that GetSelf already works while Init runs.
    request->m_hotelSelf = request;
    if (!request->Init(request, game, source, item, delay))
        return nullptr;
    return request;
}

std::shared_ptr<THotelRequest> THotelRequest::CreateWithNewItem(const std::shared_ptr<IGame>& game,
                                                                const std::shared_ptr<TRequestSource>& source,
                                                                int kind, float delay)
{
    auto request = std::make_shared<THotelRequest>();
    request->m_hotelSelf = request;
    // The item needs the request as its source and Init needs the item, so the order is request,
    // item, Init.
    std::shared_ptr<THotelItem> item = THotelItem::Create(game, request, kind, nullptr, nullptr);
    if (!item) {
        NIMBO_LOG(Nimbo::LogWarning, "request of unknown kind %d not made", kind);
        return nullptr;
    }
    if (!request->Init(request, game, source, item, delay))
        return nullptr;
    return request;
}

bool THotelRequest::Init(const std::weak_ptr<TRequest>& self, const std::weak_ptr<IGame>& game,
                         const std::weak_ptr<TRequestSource>& source, const std::shared_ptr<TItem>& item, float delay)
{
    return TVisualRequest::Init(self, game, source, item, delay);
}

std::shared_ptr<TCustomer> THotelRequest::GetCustomer() const
{
    return std::dynamic_pointer_cast<TCustomer>(GetSource());
}

// Shifts the point into the picture's own coordinates, with the origin at its top left corner, and
// compares it with the size. A picture 40 wide at x = 100 covers 80 to 119: 80 becomes 0 and is
// inside, 120 becomes 40 and is outside.
bool THotelRequest::ClipContainsPoint(const std::shared_ptr<Nimbo::Clip>& clip, int x, int y)
{
    const std::shared_ptr<Nimbo::Clip> imageClip = Nimbo::FindImageClip(clip, false);
    if (!imageClip)
        return false;
    // The position is cut to whole numbers towards zero, so 100.9 counts as 100.
    const Nimbo::NimboVector2 at = imageClip->GetWorldPosition();
    x -= static_cast<int>(std::trunc(at.x));
    y -= static_cast<int>(std::trunc(at.y));
    const auto image = std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(imageClip->GetContent());
    if (!image)
        return false;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    x += static_cast<int>(std::trunc(width * 0.5));
    y += static_cast<int>(std::trunc(height * 0.5));
    return x >= 0 && x < width && y >= 0 && y < height;
}
