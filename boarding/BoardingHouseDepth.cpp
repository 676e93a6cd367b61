// Depth groups: pieces of the house that visitors walk behind, and the per-frame re-sort of the visitors' clips.

#include "boarding/BoardingHouse.h"

#include "boarding/BoardingHouseVisitor.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"

#include <algorithm>

std::shared_ptr<TBoardingHouseImpl::Group> TBoardingHouseImpl::CreateGroup(const std::shared_ptr<Group>& parent,
                                                                           const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip)
        return {};
    auto group = std::make_shared<Group>();
    group->parent = parent;
    group->clip = clip;
    group->pointA = clip->FindChild("PointA");
    group->pointB = clip->FindChild("PointB");
    if (!group->pointA || !group->pointB)
        return {};
    for (const auto& child : clip->GetChildren())
        if (auto sub = CreateGroup(group, child))
            group->children.push_back(sub);
    return group;
}

void TBoardingHouseImpl::PlaceVisitorClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip || PlaceInGroups(clip, groups))
        return;
    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (!root)
        return;
    if (const auto parent = clip->GetParent())
        parent->RemoveChild(clip);
    const auto last = groups.empty() ? nullptr : groups.back()->clip;
    if (last && last->GetParent() == root && last != clip)
        root->InsertAfter(last, clip);
    else
        root->AddChild(clip);
}

void TBoardingHouseImpl::UpdateVisitors(float frameTime)
{
    std::vector<std::pair<float, std::shared_ptr<TBoardingHouseVisitor>>> order;
    order.reserve(visitors.size());
    for (const auto& visitor : std::vector<std::shared_ptr<TBoardingHouseVisitor>>(visitors)) {
        if (!visitor)
            continue;
        visitor->Update(frameTime);
        const auto clip = visitor->GetClip();
        order.emplace_back(clip ? clip->GetWorldPosition().y : 0.0f, visitor);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Outside every group the visitors go right after the last group, each in front of the ones placed before:
    // placing them from the lowest up keeps the lower ones drawn last there too. Without groups they are appended.
    std::vector<std::shared_ptr<Nimbo::Clip>> outside;
    for (const auto& [y, visitor] : order) {
        const auto clip = visitor->GetClip();
        if (!clip)
            continue;
        if (!PlaceInGroups(clip, groups))
            outside.push_back(clip);
    }
    if (groups.empty())
        for (const auto& clip : outside)
            PlaceVisitorClip(clip);
    else
        for (auto it = outside.rbegin(); it != outside.rend(); ++it)
            PlaceVisitorClip(*it);
}
