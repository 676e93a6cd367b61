#pragma once
// The hotel's item: made from a request type by its number, with the level's points for that type and, besides the
// item's own clips, a second request picture from the level library.

#include "Common/Item.h"

class THotelItem : public TItem
{
public:
    // Request kinds the hotel's objects treat apart.
    static constexpr int kLuggageKind = 0;
    static constexpr int kLaundryKind = 9;
    static constexpr int kLaundrySpecialKind = 10;
    static constexpr int kCatKind = 15;
    // Category bits of the request types.
    static constexpr unsigned kLaundryCategory = 1;
    static constexpr unsigned kItemCategory = 2;
    static constexpr unsigned kSpecialCategory = 4;

    // Empty when the kind names no request type. Either clip may be empty (then the library's is copied).
    static std::shared_ptr<THotelItem> Create(const std::shared_ptr<IGame>& game,
                                              const std::shared_ptr<TItemSource>& source, int kind,
                                              const std::shared_ptr<Nimbo::Clip>& itemClip,
                                              const std::shared_ptr<Nimbo::Clip>& requestClip);
    virtual bool Init(const std::shared_ptr<THotelItem>& self, const std::shared_ptr<IGame>& game,
                      const std::shared_ptr<TItemSource>& source, int kind,
                      const std::shared_ptr<Nimbo::Clip>& itemClip, const std::shared_ptr<Nimbo::Clip>& requestClip);

    // The level screen plays the served sound: the laundry sound and the laundry particle for the two laundry
    // kinds, the request-done sound for every other kind. Nothing without a level.
    void OnServed() override;

    const std::shared_ptr<Nimbo::Clip>& GetSecondRequestClip() const { return m_secondRequestClip; }

    // The level scene's "RequestPoints" field named like the request type, else the default.
    static int LevelPoints(const std::shared_ptr<IGame>& game, const std::string& typeName);

private:
    std::shared_ptr<Nimbo::Clip> m_secondRequestClip;
};
