#pragma once
// A scene's way-finding graph: named nodes at scene positions with directed, weighted links. Nodes and links carry
// group masks (floors, rooms, who may use a route); a search only uses nodes and links sharing a bit with the
// start's mask, the goal's mask and the caller's mask.

#include "engine/core/NimboVector2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

// One directed link to the node of that name in the same graph.
struct TGraphNeighbour
{
    std::string name;
    // As read a cost factor; once the graph is linked, the cost of the link.
    float weight = 0.0f;
    uint32_t groupMask = 0xFFFFFFFFu;
};

struct TGraphNode
{
    std::string name; // unique within its graph, never empty
    std::string id;   // a free label several nodes may share
    float x = 0.0f;
    float y = 0.0f;
    uint32_t groupMask = 0xFFFFFFFFu;
    std::vector<std::shared_ptr<TGraphNeighbour>> neighbours;

    NimboVector2 GetPosition() const { return {x, y}; }
};

class TGraph
{
public:
    using NodeList = std::vector<std::shared_ptr<TGraphNode>>;

    TGraph() = default;
    explicit TGraph(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

    // False for no node, an empty name or a name already present.
    bool AddNode(const std::shared_ptr<TGraphNode>& node);
    std::shared_ptr<TGraphNode> FindNode(const std::string& name) const;
    const NodeList& GetNodes() const { return m_nodes; }
    // Turns each link's weight factor into its cost (factor times the distance between the two nodes). Run it
    // once, after every node has been added: a second run multiplies again.
    void LinkNeighbours();
    // Appends, in node order, every node with that id whose group mask shares a bit with the mask.
    void FindNodesById(NodeList& out, const std::string& id, uint32_t mask) const;
    // Appends the cheapest path start, ..., goal; appends nothing when start is goal or there is no path. Of equal
    // routes the one through nodes earlier in the node list wins.
    void FindPath(NodeList& out, const std::shared_ptr<TGraphNode>& start, const std::shared_ptr<TGraphNode>& goal,
                  uint32_t mask) const;

private:
    std::string m_name;
    NodeList m_nodes;
    std::map<std::string, std::shared_ptr<TGraphNode>> m_byName;
};

} // namespace Nimbo
