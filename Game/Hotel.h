#pragma once
// The hotel level as its screen and its own objects see it: the game interface, plus the frame update and the
// way-finding lookup. All level data lives in THotelImpl.

#include "Common/IGame.h"

#include <memory>
#include <string>

class THotelTrap;
namespace Nimbo {
struct TGraphNode;
}

class THotel : public IGame
{
public:
    void SetSelf(const std::weak_ptr<THotel>& self) { mSelf = self; }
    std::shared_ptr<THotel> GetSelf() const { return mSelf.lock(); }

    void Update(float dt);
    // The first node of the level's way-finding graph with that id; empty when none.
    std::shared_ptr<Nimbo::TGraphNode> FindNodeById(const std::string& id);
    // A trap the huckster has set: the level keeps it, deploys it and blocks its floor until it is removed.
    void AddHucksterTrap(const std::shared_ptr<THotelTrap>& trap);

protected:
    std::weak_ptr<THotel> mSelf;
};
