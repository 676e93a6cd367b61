// The level's small services: way-finding nodes by id and by name, the request registry by guest, and the list of
// annoying requests.

#include "Game/HotelImpl.h"

#include "Common/Request.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"

namespace {

// The first node of the scene's first graph whose field equals the text; empty when there is none.
std::shared_ptr<Nimbo::TGraphNode> FindNode(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& text,
                                            std::string Nimbo::TGraphNode::*field)
{
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return {};
    for (const auto& node : scene->GetGraphs().front()->GetNodes())
        if (node && (*node).*field == text)
            return node;
    return {};
}

} // namespace

std::shared_ptr<Nimbo::TGraphNode> THotelImpl::FindNodeById(const std::string& id)
{
    return FindNode(GetScene(), id, &Nimbo::TGraphNode::id);
}

std::shared_ptr<Nimbo::TGraphNode> THotelImpl::FindNodeByName(const std::string& name)
{
    return FindNode(GetScene(), name, &Nimbo::TGraphNode::name);
}

void THotelImpl::RegisterRequest(const std::string& name, const std::shared_ptr<TRequest>& request)
{
    mRequests[name].push_back(request);
}

std::shared_ptr<TRequest> THotelImpl::FindActiveRequest(const std::string& name) const
{
    const auto found = mRequests.find(name);
    if (found == mRequests.end())
        return {};
    for (const auto& request : found->second)
        if (request && request->GetState() == TRequest::kActive)
            return request;
    return {};
}

void THotelImpl::AddAnnoyer(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request)
{
    mAnnoyers.emplace_back(guest, request);
}

void THotelImpl::RemoveAnnoyer(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request)
{
    mAnnoyers.remove_if([&](const auto& pair) { return pair.first == guest && pair.second == request; });
}
