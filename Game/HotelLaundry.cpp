// The laundry: the player brings the washing that checked-out guests left in their rooms to the laundry counter,
// where every piece pays the base points times the running laundry combo. Entering the upgrade shop washes what the
// player carries silently: no points, no sound and no refusal.

#include "Game/HotelImpl.h"

#include "Common/PointEffect.h"
#include "Common/Tutorial.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "Renderer/Color.h"
#include "app/GameTables.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/NimboVector2.h"

namespace {

constexpr int kLaundry = 9;
constexpr int kLaundrySpecial = 10;
constexpr int kLaundryPointKind = 6;
const Nimbo::Color kWhite(255, 255, 255, 255);
// Where the washing's points appear when the level has no "LaundryParticle" clip.
const Nimbo::NimboVector2 kDefaultLaundryPlace(640.0f, 350.0f);

} // namespace

void THotelImpl::DoLaundry(bool silent)
{
    if (!silent && mTutorial && mTutorial->IsRunning() && !mTutorial->IsStepHidden()) {
        mTutorial->HideAll();
        mTutorial->Next();
    }
    if (!mPlayer)
        return;
    if (!silent && !mPlayer->HasItemOfKind(kLaundry) && !mPlayer->HasItemOfKind(kLaundrySpecial)) {
        CancelAllActions(mActions);
        return;
    }
    if (!silent) {
        const auto screen = GetHotelScreen();
        if (screen)
            screen->PlaySound("SOUND_MW_ACTION_LAUNDRY");
        Nimbo::NimboVector2 place = kDefaultLaundryPlace;
        const auto scene = GetScene();
        const auto root = scene ? scene->GetRoot() : nullptr;
        if (const auto marker = root ? root->FindChild("LaundryParticle") : nullptr) {
            place = marker->GetWorldPosition();
            if (screen)
                screen->StartParticleByName("PARTICLE_H_LAUNDRY", place.x, place.y);
        }
        const auto effect = CreatePointEffectAt(place.x, place.y);
        const int pieces = mPlayer->CountOfKind(kLaundrySpecial) + mPlayer->CountOfKind(kLaundry);
        for (int piece = 1; piece <= pieces; ++piece) {
            const int combo = UpdateCombo(kLaundry, -1);
            const int points = g_BasePoints * combo;
            AddPoints(points);
            if (!effect)
                continue;
            if (piece < pieces)
                effect->AddValueLine(points, kWhite);
            else if (combo > 1)
                effect->AddValueAndTextLine(points, combo, kLaundryPointKind, kWhite);
            else
                effect->AddValueAndKeyLine(points, kLaundryPointKind, kWhite);
        }
    }
    mPlayer->RemoveAllOfKind(kLaundry);
    mPlayer->RemoveAllOfKind(kLaundrySpecial);
}
