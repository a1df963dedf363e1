// "UserMarket.xml", the block menu downloaded from the quote server: read by
// the menu loader the program uses into a fresh registry, then the tree is
// walked as the menu does.

#include <filesystem>

#include "Halvane/Blocks/BlockMenu.h"
#include "Halvane/Blocks/Blocks.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

void walk(const BlockMenu& menu, const std::vector<BlockMenu::NodePtr>& nodes, int depth) {
    vxfuzz::require(depth <= BlockMenu::kMaxDepth + 1, "the menu is no deeper than its limit");
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        (void)node->getName();
        (void)menu.getBlockAt(nodes, i);
        if (auto parent = std::dynamic_pointer_cast<const BlockMenu::MenuNodeParent>(node))
            walk(menu, parent->children, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string cfg = vxfuzz::tempFolder() + "/cfg";
    std::filesystem::create_directories(cfg);
    vxfuzz::writeTempFile("cfg/UserMarket.xml", data, size);
    Blocks blocks(nullptr, Blocks::Folders{cfg, cfg, cfg, cfg});
    BlockMenu menu(blocks);
    if (!menu.load(false)) return 0;
    const auto tree = menu.getNodes();
    vxfuzz::require(tree != nullptr, "a load that reports success leaves a tree");
    walk(menu, tree->items(), 0);
    return 0;
}
