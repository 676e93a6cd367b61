#pragma once
// Igor, the hotel's handyman: a walking character with his own speed record "Igor" whose idle pose varies at
// random among the animated pictures of its variant groups. The level gives him his jobs.

#include "Common/Character.h"

class THotelIgor : public TCharacter
{
public:
    // The character kind the hotel's helpers share with the player (elevator calls carry it).
    static constexpr int kHelperKind = 5;

    // Empty (and logged) without a clip or without the record "Igor": he could not walk.
    static std::shared_ptr<THotelIgor> Create(const std::shared_ptr<IGame>& game,
                                              const std::shared_ptr<Nimbo::Clip>& clip);
    int GetKind() const override { return kHelperKind; }
    virtual bool InitFromClip(const std::shared_ptr<THotelIgor>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip);
};
