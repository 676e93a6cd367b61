#pragma once
// A hotel guest's wish: a visible timed request whose source is the guest and whose item says what is wanted (the
// item's kind is the request kind). A request can be the source of its own item; the item then refers back to it
// weakly.

#include "Common/VisualRequest.h"

#include <memory>

class TCustomer;
namespace Nimbo {
class Clip;
}

class THotelRequest : public TVisualRequest
{
public:
    // Empty when the initialisation fails. A delay above 0 starts the request pending, else it is active at once.
    static std::shared_ptr<THotelRequest> Create(const std::shared_ptr<IGame>& game,
                                                 const std::shared_ptr<TRequestSource>& source,
                                                 const std::shared_ptr<TItem>& item, float delay);
    // The item is made first, of that kind and with the new request as its source. Empty (and logged) when the
    // kind names no request type: a request always carries an item.
    static std::shared_ptr<THotelRequest> CreateWithNewItem(const std::shared_ptr<IGame>& game,
                                                            const std::shared_ptr<TRequestSource>& source, int kind,
                                                            float delay);

    bool Init(const std::weak_ptr<TRequest>& self, const std::weak_ptr<IGame>& game,
              const std::weak_ptr<TRequestSource>& source, const std::shared_ptr<TItem>& item, float delay) override;

    // The source as a guest; empty when it is gone or is no guest.
    std::shared_ptr<TCustomer> GetCustomer() const;
    std::shared_ptr<THotelRequest> GetSelf() const { return m_hotelSelf.lock(); }

    // Whether a screen point falls on the first picture of the clip's tree (the clip, then its children depth
    // first), taken as a rectangle of the picture's size centred on its clip's world position. Scale, rotation and
    // transparency play no part. False without a picture.
    static bool ClipContainsPoint(const std::shared_ptr<Nimbo::Clip>& clip, int x, int y);

private:
    std::weak_ptr<THotelRequest> m_hotelSelf;
};
