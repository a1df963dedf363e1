/*
 * Turns UserMarket.xml into a tree of branches and leaves and gets a rule block registered for the
 * leaves that name one. load picks the file, parses it and builds a new tree through loadXMLNodes
 * and loadXMLNode, which call each other once per nesting level; it then stores the tree and hands
 * it to Blocks::loadUserMarketNodes. getMenuNode searches the top level of the stored tree by
 * name, and getBlockAt turns a position among a branch's children into a block of the registry.
 * Until a load has succeeded, getMenuNode finds nothing.
 */
#include "Halvane/Blocks/BlockMenu.h"

#include <cstring>
#include <filesystem>
#include <functional>

#include <pugixml.hpp>

#include "Halvane/Blocks/BlockHooks.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// The menu is a few hundred kilobytes; a larger file is not ours.
constexpr uintmax_t kMaxFileBytes = 16u * 1024 * 1024;

bool hasHighBit(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) & 0x80) return true;
    return false;
}

// The error_code overload does not throw: a path that cannot be examined counts as absent, and so
// does a folder of that name.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// With a null on either side the pointers themselves are compared, so getName is never called
// through a null and two nulls count as equal.
bool BlockMenu::LessBlockName::operator()(const NodePtr& a, const NodePtr& b) const {
    if (a && b) return a->getName() < b->getName();
    return std::less<const MenuNode*>()(a.get(), b.get());
}

// Evaluating the argument builds the registry before the menu, so at exit it is destroyed after
// the menu and blocks_ stays valid.
BlockMenu& BlockMenu::getInstance() {
    static BlockMenu menu(Blocks::getInstance());
    return menu;
}

BlockMenu::BlockMenu(Blocks& blocks) : blocks_(blocks) {}

bool BlockMenu::load(bool keepLoaded) {
    if (keepLoaded && nodes_.load()) return true;

    // The downloaded copy wins over the installed one. The choice depends on existence alone, so
    // the installed copy is read only when there is no downloaded file.
    std::string path = blocks_.cacheCfgFolder() + "/UserMarket.xml";
    if (!fileExists(path)) path = blocks_.cfgFolder() + "/UserMarket.xml";

    pugi::xml_document doc;
    bool parsed = false;
    std::error_code ec;
    // A file missing from both folders sets ec here, leaves parsed false and ends in the same
    // error path as a broken one. A file of exactly 16 MiB is still read.
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size <= kMaxFileBytes) {
        try {
            parsed = static_cast<bool>(doc.load_file(path.c_str()));
        } catch (const std::exception& e) {
            VXLOG_ERR("UserMarket.xml: {}", e.what());
        }
    }
    if (!parsed) {
        VXLOG_WARN("Load UserMarket.xml Failed");
        BlockHooks::showErrorBox(L"加载UserMarket.xml失败");
        return false;
    }

    // The tree is filled privately and published by one atomic store, so a reader gets either the
    // old tree or the complete new one.
    auto tree = std::make_shared<NodeSet>();
    if (pugi::xml_node entries = doc.child("Root").child("Nodes")) loadXMLNodes(entries, tree.get(), nullptr, 0);
    nodes_.store(tree);

    std::vector<BlockPtr> filed;
    blocks_.loadUserMarketNodes(tree->items(), filed);
    // Posted after the whole tree is filed, so a receiver that looks up the id finds its block in
    // the registry.
    for (const BlockPtr& block : filed) CompanyMsgCenter::getInstance().postText(block->getId());
    return true;
}

// Exactly one of top and out is set. The top level goes into a set searched by name; deeper levels
// go into a plain vector in file order. Splitters and dropped entries are not stored, so they take
// up no index in getBlockAt.
void BlockMenu::loadXMLNodes(const pugi::xml_node& e, NodeSet* top, Build* out, int depth) const {
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view category = c.attribute("Category").value();
        Kind kind;
        if (category == "Branch") {
            kind = Kind::Branch;
        } else if (category == "Splitter") {
            continue;
        } else if (category == "Leaf" || category == "BlockRef") {
            kind = Kind::Leaf;
        } else {
            VX_ASSERT_FAIL();
            continue;
        }
        NodePtr node = loadXMLNode(c, kind, depth);
        if (!node) continue;
        if (top) top->emplace_back(std::move(node));
        else out->push_back(std::move(node));
    }
}

BlockMenu::NodePtr BlockMenu::loadXMLNode(const pugi::xml_node& c, Kind kind, int depth) const {
    if (kind == Kind::Branch) {
        const pugi::xml_node menuName = c.child("MenuName");
        const pugi::xml_node entries = c.child("Nodes");
        if (!menuName || !entries) VX_ASSERT_FAIL();
        const char* name = menuName.child_value();
        if (!isSupportedBlock(name)) return nullptr;
        // Top-level entries have depth 0, so branches at depths 0 to 15 are kept, 16 levels in
        // all, and one at depth 16 is dropped with everything below it. Leaves at depth 16 are
        // still read.
        if (depth >= kMaxDepth) {
            VXLOG_WARN("UserMarket.xml: branch {} nested deeper than {} levels, dropped", name, kMaxDepth);
            return nullptr;
        }
        auto branch = std::make_shared<MenuNodeParent>();
        branch->name = to_wideFromUtf8(name);
        if (entries) loadXMLNodes(entries, nullptr, &branch->children, depth + 1);
        return branch;
    }

    auto leaf = std::make_shared<MenuNodeBlock>();
    leaf->name = to_wideFromUtf8(c.child("MenuName").child_value());
    if (const pugi::xml_node block = c.child("Block")) {
        leaf->identity = to_wideFromUtf8(block.attribute("Identity").value());
        leaf->title = to_wideFromUtf8(block.attribute("Title").value());
        leaf->blockName = to_wideFromUtf8(block.child("Name").child_value());
        // Each pass overwrites the field, so of several alias names the last one stays.
        for (const pugi::xml_node alias : block.child("Alias").children("Name"))
            leaf->alias = to_wideFromUtf8(alias.child_value());
    }
    // Without a Rules element the pointer stays null, and BlockRule then reports no codes.
    if (const pugi::xml_node rules = c.child("Rules")) loadRules(*leaf, rules);
    return leaf;
}

void BlockMenu::loadRules(MenuNodeBlock& node, const pugi::xml_node& rules) const {
    auto list = std::make_shared<BlockRules>();
    for (const pugi::xml_node rule : rules.children("Rule")) {
        const std::string_view group = rule.attribute("GroupCode").value();
        if (hasHighBit(group)) VX_ASSERT_FAIL();
        if (*rule.attribute("Variety").value()) VX_ASSERT_FAIL();  // not used
        std::string_view pattern;
        if (const pugi::xml_node code = rule.child("Code")) {
            if (std::strcmp(code.attribute("Category").value(), "Wildcards") != 0) VX_ASSERT_FAIL();
            pattern = code.child_value();
            if (hasHighBit(pattern)) VX_ASSERT_FAIL();
        }
        // A missing MarketID reads as 0. The views point into the XML document, which lives only
        // as long as load; BlockRuleInfo copies the texts into its own fields.
        list->emplace_back(rule.attribute("MarketID").as_int(0), group, pattern);
    }
    if (node.rules) VX_ASSERT_FAIL();
    node.rules = std::move(list);
}

BlockMenu::NodePtr BlockMenu::getMenuNode(std::wstring_view name) const {
    if (name.empty()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    NodeSetPtr tree = nodes_.load();
    if (!tree) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // The set orders nodes by name alone, so a bare branch carrying the name serves as the search
    // key and can match a leaf as well.
    auto probe = std::make_shared<MenuNodeParent>();
    probe->name.assign(name);
    auto found = tree->find(probe);
    return found == tree->index().end() ? nullptr : *found;
}

BlockPtr BlockMenu::getBlockAt(const std::vector<NodePtr>& children, size_t index) const {
    if (index >= children.size()) return nullptr;
    const NodePtr& node = children[index];
    if (!node || node->isParent()) return nullptr;
    return blocks_.findBlock(node->getBlockId());
}
