/*
 * Keeps named nodes in an ordered list and a by-name map that are filled together, and finds the
 * cheapest route between two of them. Links hold only the name of their target, so each use
 * resolves them through FindNode. Add the nodes first, then run LinkNeighbours, so that the sums
 * made by FindPath are real link costs. A search is Dijkstra's algorithm over local records and
 * leaves the graph unchanged.
 */
#include "engine/content/Graph.h"

#include <cmath>
#include <unordered_map>

namespace Nimbo {

bool TGraph::AddNode(const std::shared_ptr<TGraphNode>& node)
{
    // The null test must come first because the others read the name. Refusing duplicates keeps
    // one list entry for each map entry.
    if (!node || node->name.empty() || m_byName.count(node->name))
        return false;
    m_nodes.push_back(node);
    m_byName[node->name] = node;
    return true;
}

std::shared_ptr<TGraphNode> TGraph::FindNode(const std::string& name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

void TGraph::LinkNeighbours()
{
    for (const std::shared_ptr<TGraphNode>& node : m_nodes)
        for (const std::shared_ptr<TGraphNeighbour>& link : node->neighbours) {
            if (!link)
                continue;
            // A factor of 2 between nodes at (0, 0) and (3, 4) becomes 2 * 5 = 10. A link to an
            // unknown name keeps its factor, and FindPath skips it.
            if (std::shared_ptr<TGraphNode> target = FindNode(link->name))
                link->weight *= std::hypot(target->x - node->x, target->y - node->y);
        }
}

void TGraph::FindNodesById(NodeList& out, const std::string& id, uint32_t mask) const
{
    for (const std::shared_ptr<TGraphNode>& node : m_nodes)
        if ((node->groupMask & mask) != 0 && node->id == id)
            out.push_back(node);
}

void TGraph::FindPath(NodeList& out, const std::shared_ptr<TGraphNode>& start, const std::shared_ptr<TGraphNode>& goal,
                      uint32_t mask) const
{
    if (!start || !goal || start == goal)
        return;
    // Masks 6, 3 and 7 leave 2; a start of 1 and a goal of 2 leave 0, so there is no route.
    const uint32_t common = start->groupMask & goal->groupMask & mask;
    if (common == 0)
        return;

    struct Entry
    {
        // Points into m_nodes, which does not change during the search.
        const std::shared_ptr<TGraphNode>* node;
        float distance;
        int predecessor; // index into the entries, -1 for none
        bool open;
    };
    constexpr float kUnreached = 1e20f;
    std::vector<Entry> entries;
    // Filtering by mask shifts positions, so an index in m_nodes is no index into the entries.
    std::unordered_map<const TGraphNode*, int> indexOf;
    for (const std::shared_ptr<TGraphNode>& node : m_nodes)
        if ((node->groupMask & common) != 0) {
            indexOf[node.get()] = static_cast<int>(entries.size());
            entries.push_back({&node, kUnreached, -1, true});
        }
    auto startIt = indexOf.find(start.get());
    auto goalIt = indexOf.find(goal.get());
    // Nodes of another graph are not in this one's list.
    if (startIt == indexOf.end() || goalIt == indexOf.end())
        return;
    entries[static_cast<size_t>(startIt->second)].distance = 0.0f;
    const int goalIndex = goalIt->second;

    for (;;) {
        // The first open entry, in node order, strictly below the running minimum: earlier nodes win ties.
        int best = -1;
        float minimum = kUnreached;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].open && entries[i].distance < minimum) {
                minimum = entries[i].distance;
                best = static_cast<int>(i);
            }
        // Only unreached entries are left, so the goal cannot be reached.
        if (best < 0)
            return;
        if (best == goalIndex)
            break;
        Entry& current = entries[static_cast<size_t>(best)];
        current.open = false;
        for (const std::shared_ptr<TGraphNeighbour>& link : (*current.node)->neighbours) {
            if (!link)
                continue;
            std::shared_ptr<TGraphNode> target = FindNode(link->name);
            // One bit must be common to all three: with common 6, a target of 2 and a link of 4
            // give 0, although each shares a bit with common.
            if (!target || (target->groupMask & link->groupMask & common) == 0)
                continue;
            auto targetIt = indexOf.find(target.get());
            if (targetIt == indexOf.end())
                continue;
            Entry& next = entries[static_cast<size_t>(targetIt->second)];
            // Closed nodes keep their distance: a negative weight could otherwise reopen them and tie the
            // predecessors into a loop.
            if (!next.open)
                continue;
            const float distance = current.distance + link->weight;
            if (next.distance > distance) {
                next.distance = distance;
                next.predecessor = best;
            }
        }
    }

    // The walk back is bounded by the node count, and a chain that does not reach the start appends nothing.
    NodeList reversed;
    int index = goalIndex;
    for (size_t steps = 0; index >= 0 && steps <= entries.size(); ++steps) {
        const Entry& entry = entries[static_cast<size_t>(index)];
        reversed.push_back(*entry.node);
        if (*entry.node == start)
            break;
        index = entry.predecessor;
    }
    if (reversed.empty() || reversed.back() != start)
        return;
    // The chain was collected from goal to start, so it is appended backwards.
    out.insert(out.end(), reversed.rbegin(), reversed.rend());
}

} // namespace Nimbo
