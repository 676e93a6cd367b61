// How far the house has come: the progress bar, the status line, the star count, and the celebration of a page.

#include "boarding/BoardingHouse.h"

#include "Common/PointEffect.h"
#include "app/BoardingHouseConfig.h"
#include "app/GameProfile.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/core/CommandManager.h"
#include "engine/core/TextUtils.h"

#include <string>

namespace {

// The large floating text of the house: it shows text keys only, so it names no point kinds.
class TBoardingHousePointEffect : public TPointEffect
{
public:
    static std::shared_ptr<TPointEffect> Create(const std::shared_ptr<IGame>& game, float x, float y,
                                                const std::string& templateName, int mode)
    {
        auto effect = std::make_shared<TBoardingHousePointEffect>();
        if (!effect->Init(effect, game, x, y, templateName, mode))
            return {};
        return effect;
    }
    std::string FormatValue(int) override { return "UNKNOWN"; }
};

} // namespace

void TBoardingHouseImpl::UpdateProgress()
{
    int bought = 0;
    for (const Item& item : items)
        if (IsBought(item))
            ++bought;
    const int total = static_cast<int>(items.size());
    const float fraction = total > 0 ? static_cast<float>(bought) / static_cast<float>(total) : 0.0f;
    // The house is finished whatever the scene shows of it; only the bar needs its clip.
    finished = bought == total;
    if (const auto bar = FindClip("ProgressBar"))
        bar->SetScale(fraction, 1.0f);
    if (const auto status = FindClip("Status.Text"))
        Nimbo::SetClipTextKey(status, ProgressTextKey());
}

void TBoardingHouseImpl::UpdateSpecialPointsText()
{
    const auto profile = GetGameProfile();
    const std::string text = std::to_string(profile ? profile->GetSpecialPointCount() : 0);
    if (const auto stars = FindClip("Stars.Value.Text"))
        Nimbo::SetClipTextW(stars, Nimbo::Utf8ToWide(text));
}

std::shared_ptr<TPointEffect> TBoardingHouseImpl::CreateLargePointEffect(float x, float y)
{
    auto effect = TBoardingHousePointEffect::Create(GetSelf(), x, y, "LargeZoomPointEffect", 0);
    if (effect)
        updatables.push_back(effect);
    return effect;
}

void TBoardingHouseImpl::CelebratePage()
{
    if (const auto effect = CreateLargePointEffect(512.0f, 200.0f))
        effect->AddKeyLine(ProgressTextKey(), Nimbo::Color(255, 154, 10, 255));
    if (commands) {
        const std::weak_ptr<TBoardingHouse> weak = self;
        commands->Add(
            [weak] {
                if (const auto level = std::static_pointer_cast<TBoardingHouseImpl>(weak.lock()))
                    level->ShowFirework(240.0f, 200.0f, false);
            },
            0.0f, 0.4f);
    }
    ShowFirework(876.0f, 200.0f, true);
}
