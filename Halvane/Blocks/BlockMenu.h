#pragma once
// The block menu from "UserMarket.xml": branches per exchange whose leaves name
// blocks. Every leaf also becomes a rule block in the registry. The tree is
// immutable once stored and replaced whole; readers keep the tree they took.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Halvane/Blocks/BlockRule.h"
#include "Include/VXClass.h"

namespace pugi {
class xml_node;
}
class Blocks;

class BlockMenu {
public:
    // Any node; a node of this class alone is a separator.
    class MenuNode {
    public:
        virtual ~MenuNode() = default;
        virtual bool isParent() const { return false; }
        virtual bool isSplitter() const { return true; }
        virtual std::wstring getName() const { return {}; }
        // The id of the block the node stands for; empty but for leaves.
        virtual std::wstring getBlockId() const { return {}; }
    };
    using NodePtr = std::shared_ptr<const MenuNode>;

    class MenuNodeName {
    public:
        std::wstring name;
    };

    // A branch.
    class MenuNodeParent : public MenuNodeName, public MenuNode {
    public:
        bool isParent() const override { return true; }
        bool isSplitter() const override { return false; }
        std::wstring getName() const override { return name; }

        std::vector<NodePtr> children;
    };

    // A leaf.
    class MenuNodeBlock : public MenuNodeName, public MenuNode {
    public:
        bool isSplitter() const override { return false; }
        std::wstring getName() const override { return name; }
        std::wstring getBlockId() const override { return identity; }

        std::wstring identity;
        std::wstring title;
        std::wstring blockName;
        std::wstring alias;
        BlockRulesPtr rules;  // shared with the leaf's rule block; may be empty
    };

    struct LessBlockName {
        bool operator()(const NodePtr& a, const NodePtr& b) const;
    };
    using NodeSet = VectorSet<NodePtr, LessBlockName>;
    using NodeSetPtr = std::shared_ptr<const NodeSet>;

    // Deepest nesting of branches read from the file; deeper ones are dropped.
    static constexpr int kMaxDepth = 16;

    static BlockMenu& getInstance();
    // A menu filing its rule blocks into this registry.
    explicit BlockMenu(Blocks& blocks);
    BlockMenu(const BlockMenu&) = delete;
    BlockMenu& operator=(const BlockMenu&) = delete;

    // Reads the file and replaces the tree; with keepLoaded and a tree already
    // loaded, does nothing. False (tree kept) when the file is missing or broken.
    bool load(bool keepLoaded);

    // The top-level node of that name, or empty.
    NodePtr getMenuNode(std::wstring_view name) const;
    // The block of the child at index: empty past the end and for a branch.
    BlockPtr getBlockAt(const std::vector<NodePtr>& children, size_t index) const;
    // The current tree; empty before the first load.
    NodeSetPtr getNodes() const { return nodes_.load(); }

private:
    enum class Kind { Branch, Leaf };
    using Build = std::vector<NodePtr>;

    // Appends the entries of e to top (top level) or to out (below it).
    void loadXMLNodes(const pugi::xml_node& e, NodeSet* top, Build* out, int depth) const;
    NodePtr loadXMLNode(const pugi::xml_node& c, Kind kind, int depth) const;
    void loadRules(MenuNodeBlock& node, const pugi::xml_node& rules) const;

    Blocks& blocks_;
    std::atomic<NodeSetPtr> nodes_;
};
