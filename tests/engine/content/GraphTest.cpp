#include "engine/content/Graph.h"

#include <gtest/gtest.h>

using Nimbo::TGraph;
using Nimbo::TGraphNode;

namespace {

struct LinkArgs
{
    const char* to;
    float weight;
    uint32_t mask;
};

std::shared_ptr<TGraphNode> AddNode(TGraph& graph, const char* name, float x, float y,
                                    std::initializer_list<LinkArgs> links = {}, uint32_t mask = 0xFFFFFFFFu,
                                    const char* id = "")
{
    auto node = std::make_shared<TGraphNode>();
    node->name = name;
    node->id = id;
    node->x = x;
    node->y = y;
    node->groupMask = mask;
    for (const LinkArgs& wanted : links) {
        auto link = std::make_shared<Nimbo::TGraphNeighbour>();
        link->name = wanted.to;
        link->weight = wanted.weight;
        link->groupMask = wanted.mask;
        node->neighbours.push_back(link);
    }
    EXPECT_TRUE(graph.AddNode(node)) << name;
    return node;
}

std::string PathText(const TGraph::NodeList& path)
{
    std::string text;
    for (const auto& node : path)
        text += (text.empty() ? "" : " ") + node->name;
    return text;
}

std::string FindPathText(const TGraph& graph, const char* from, const char* to, uint32_t mask = 0xFFFFFFFFu)
{
    TGraph::NodeList path;
    graph.FindPath(path, graph.FindNode(from), graph.FindNode(to), mask);
    return PathText(path);
}

constexpr uint32_t kAll = 0xFFFFFFFFu;

} // namespace

TEST(Graph, LinkCostsAreWeightTimesDistance)
{
    TGraph graph("walk");
    auto a = AddNode(graph, "A", 0, 0, {{"B", 1, kAll}});
    auto b = AddNode(graph, "B", 3, 4, {{"C", 1, kAll}, {"A", 0, kAll}, {"Nowhere", 7, kAll}});
    AddNode(graph, "C", 6, 8);
    graph.LinkNeighbours();

    EXPECT_FLOAT_EQ(a->neighbours[0]->weight, 5);
    EXPECT_FLOAT_EQ(b->neighbours[0]->weight, 5);
    EXPECT_FLOAT_EQ(b->neighbours[1]->weight, 0); // no weight given: a free link
    EXPECT_FLOAT_EQ(b->neighbours[2]->weight, 7); // unknown target: kept as read

    // The path is appended behind what the list already holds.
    TGraph::NodeList path{b};
    graph.FindPath(path, a, graph.FindNode("C"), kAll);
    EXPECT_EQ(PathText(path), "B A B C");
    EXPECT_EQ(FindPathText(graph, "C", "A"), "");
    EXPECT_EQ(FindPathText(graph, "B", "A"), "B A");
}

TEST(Graph, NodesNeedAUniqueNonEmptyName)
{
    TGraph graph;
    AddNode(graph, "A", 0, 0);
    auto again = std::make_shared<TGraphNode>();
    again->name = "A";
    EXPECT_FALSE(graph.AddNode(again));
    EXPECT_FALSE(graph.AddNode(std::make_shared<TGraphNode>()));
    EXPECT_FALSE(graph.AddNode(nullptr));
    EXPECT_EQ(graph.GetNodes().size(), 1u);
    EXPECT_EQ(graph.FindNode("B"), nullptr);
}

TEST(Graph, EqualRoutesGoThroughTheNodeEarlierInTheList)
{
    // Two routes of cost 2 from S to G, through L or R; the node list order decides.
    struct Case
    {
        bool leftFirst;
        const char* path;
    };
    for (const Case& c : {Case{true, "S L G"}, Case{false, "S R G"}}) {
        TGraph graph;
        AddNode(graph, "S", 0, 0, {{"L", 1, kAll}, {"R", 1, kAll}});
        if (c.leftFirst) {
            AddNode(graph, "L", -1, 0, {{"G", 1, kAll}});
            AddNode(graph, "R", 1, 0, {{"G", 1, kAll}});
        } else {
            AddNode(graph, "R", 1, 0, {{"G", 1, kAll}});
            AddNode(graph, "L", -1, 0, {{"G", 1, kAll}});
        }
        AddNode(graph, "G", 0, 1);
        EXPECT_EQ(FindPathText(graph, "S", "G"), c.path);
    }
}

TEST(Graph, GroupMasksLimitNodesAndLinks)
{
    TGraph graph;
    // A short cut for group 2 only, a long way round for everyone, and a node of group 4.
    AddNode(graph, "S", 0, 0, {{"G", 1, 0x2}, {"M", 1, kAll}, {"X", 1, kAll}}, 0x3);
    AddNode(graph, "X", 1, 0, {{"G", 1, kAll}}, 0x4);
    AddNode(graph, "M", 0, 10, {{"G", 1, kAll}}, 0x3);
    AddNode(graph, "G", 0, 1, {}, 0x3);
    AddNode(graph, "Other", 5, 5, {}, 0x8);
    graph.LinkNeighbours();

    struct Case
    {
        const char* from;
        const char* to;
        uint32_t mask;
        const char* path;
    };
    const Case cases[] = {
        {"S", "G", kAll, "S G"},    // the short cut shares group 2 with both ends
        {"S", "G", 0x1, "S M G"},   // group 1 only: the short cut is never followed, nor is X
        {"S", "G", 0x4, ""},        // neither end is in group 4
        {"S", "Other", kAll, ""},   // the goal shares no group with the start
        {"S", "S", kAll, ""},       // start and goal the same
        {"S", "Missing", kAll, ""}, // no goal
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPathText(graph, c.from, c.to, c.mask), c.path) << c.from << " " << c.to << " " << c.mask;

    // A node of another graph is not part of this one's search.
    TGraph other;
    auto stranger = AddNode(other, "S2", 0, 0, {{"G", 1, kAll}});
    TGraph::NodeList path;
    graph.FindPath(path, stranger, graph.FindNode("G"), kAll);
    EXPECT_TRUE(path.empty());
}

TEST(Graph, NegativeWeightsNeitherReopenNodesNorLoopThePath)
{
    // B links back to A with a negative cost after A is done; following it would tie A and B into a loop.
    TGraph graph;
    AddNode(graph, "S", 0, 0, {{"A", 1, kAll}});
    AddNode(graph, "A", 1, 0, {{"B", 1, kAll}});
    AddNode(graph, "B", 2, 0, {{"A", -5, kAll}, {"G", 1, kAll}});
    AddNode(graph, "G", 3, 0);
    graph.LinkNeighbours();
    EXPECT_EQ(FindPathText(graph, "S", "G"), "S A B G");
}

TEST(Graph, NodesAreFoundByIdWithinAMask)
{
    TGraph graph;
    AddNode(graph, "Reception01", 0, 0, {}, 0x1, "Desk");
    AddNode(graph, "Floor1", 0, 0, {}, 0x1, "Floor");
    AddNode(graph, "Reception02", 0, 0, {}, 0x2, "Desk");
    AddNode(graph, "Reception03", 0, 0, {}, 0x3, "Desk");

    struct Case
    {
        uint32_t mask;
        const char* found;
    };
    const Case cases[] = {
        {kAll, "Reception01 Reception02 Reception03"}, {0x2, "Reception02 Reception03"}, {0x4, ""}, {0, ""}};
    for (const Case& c : cases) {
        TGraph::NodeList found;
        graph.FindNodesById(found, "Desk", c.mask);
        EXPECT_EQ(PathText(found), c.found) << c.mask;
    }
    TGraph::NodeList found{graph.FindNode("Floor1")};
    graph.FindNodesById(found, "desk", kAll);
    EXPECT_EQ(PathText(found), "Floor1");
}
