// The block menu from "UserMarket.xml": the tree, its rule blocks and their
// announcements, and what a broken or hostile file does.

#include "BlocksTestSupport.h"

using namespace blocktest;

namespace {

// One body serves both a "Leaf" and a "BlockRef" node, so the two must come out with the same
// identity, alias and rules. Its "Alias" holds two names, a1 and a2, to show which of them the
// node keeps.
const char* kLeafBody = R"(<MenuName>沪铜</MenuName>
        <Block Identity="SHFE_CU" Title="铜期货"><Name>铜</Name><Alias><Name>a1</Name><Name>a2</Name></Alias></Block>
        <Rules><Rule MarketID="2000"><Code Category="Wildcards">cu*</Code></Rule></Rules>)";

// Of the six top-level nodes only two survive a load: the exchange branch and the first "主力" leaf.
// The second branch is dropped with its "DROPPED" leaf, the splitter yields no node, "Folder" is
// an unknown category and the "TWIN" leaf repeats a name used on the same level.
std::string menuXml() {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Nodes>
  <Node Category="Branch"><MenuName>上海期货交易所</MenuName><Nodes>
      <Node Category="Leaf">)") + kLeafBody + R"(</Node>
      <Node Category="Splitter"/>
      <Node Category="BlockRef">)" + kLeafBody + R"(</Node>
      <Node Category="Leaf"><MenuName>按组</MenuName><Block Identity="SHFE_A" Title="A"/>
        <Rules><Rule MarketID="2000" GroupCode="a*"><Code Category="Wildcards">cu*</Code></Rule></Rules></Node>
  </Nodes></Node>
  <Node Category="Branch"><MenuName>其他市场</MenuName><Nodes>
      <Node Category="Leaf"><MenuName>x</MenuName><Block Identity="DROPPED"/></Node>
  </Nodes></Node>
  <Node Category="Splitter"/>
  <Node Category="Folder"><MenuName>y</MenuName></Node>
  <Node Category="Leaf"><MenuName>主力</MenuName><Block Identity="1000" Title="主力合约"/></Node>
  <Node Category="Leaf"><MenuName>主力</MenuName><Block Identity="TWIN"/></Node>
</Nodes></Root>)";
}

// Every test starts with a menu over the fixture's registry and three known instruments in market
// 2000, but with no menu file written and nothing loaded. Texts that the menu would show to the
// user are collected in `errors` instead.
class BlockMenuFile : public BlocksTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the menu is built on `*blocks`.
        BlocksTest::SetUp();
        menu = std::make_unique<BlockMenu>(*blocks);
        BlockHooks::update([this](BlockHooks& h) { h.showError = [this](const std::wstring& t) { errors.push_back(t); }; });
        keys = market(2000, {"ag", "au", "cu"}, {"2406"});
    }
    // The default folder is the one load() prefers. Passing "cfg" writes the installation copy,
    // which serves when the default folder has no file.
    void writeMenu(const std::string& xml, const char* folder = "cacheCfg") {
        vxtest::writeFile(dir / folder / "UserMarket.xml", xml);
    }
    // Casting to a reference makes a node of another kind throw std::bad_cast, which fails the
    // test at once. The node must not be null, and the result is valid only while some owner keeps
    // the node alive.
    static const BlockMenu::MenuNodeBlock& leaf(const BlockMenu::NodePtr& node) {
        return dynamic_cast<const BlockMenu::MenuNodeBlock&>(*node);
    }
    static const BlockMenu::MenuNodeParent& branch(const BlockMenu::NodePtr& node) {
        return dynamic_cast<const BlockMenu::MenuNodeParent&>(*node);
    }

    std::unique_ptr<BlockMenu> menu;
    std::vector<std::wstring> errors;
    std::vector<CodeKey> keys;  // ag2406, au2406, cu2406
};

}  // namespace

TEST_F(BlockMenuFile, TheFileGivesTheTreeAndItsLeavesBecomeRuleBlocks) {
    writeMenu(menuXml());
    // Counting starts after the file is written, so the delta covers load() alone.
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(menu->load(false));
    // The unknown category and the second top-level "主力".
    EXPECT_EQ(asserts.delta(), 2u);

    BlockMenu::NodeSetPtr tree = menu->getNodes();
    ASSERT_EQ(tree->size(), 2u);
    // The pointer returned here is a temporary. The reference stays good because `tree` still owns
    // the node.
    const auto& shfe = branch(menu->getMenuNode(L"上海期货交易所"));
    EXPECT_FALSE(menu->getMenuNode(L"其他市场"));
    // Four entries give three children, since the splitter leaves no gap: index 0 is the leaf, 1
    // the reference and 2 the group leaf.
    ASSERT_EQ(shfe.children.size(), 3u);
    const auto& first = leaf(shfe.children[0]);
    const auto& ref = leaf(shfe.children[1]);
    EXPECT_EQ(first.name, L"沪铜");
    EXPECT_EQ(first.identity, L"SHFE_CU");
    EXPECT_EQ(first.title, L"铜期货");
    EXPECT_EQ(first.blockName, L"铜");
    // With several alias names the last one read wins.
    EXPECT_EQ(first.alias, L"a2");
    for (const auto* node : {&first, &ref}) {
        ASSERT_TRUE(node->rules);
        ASSERT_EQ(node->rules->size(), 1u);
        EXPECT_EQ((*node->rules)[0].marketID, 2000);
        EXPECT_EQ((*node->rules)[0].getCode(), "cu*");
    }
    EXPECT_EQ(ref.identity, first.identity);
    EXPECT_EQ(ref.alias, first.alias);

    // Rule blocks filter the market; a group wildcard ignores the code pattern.
    EXPECT_EQ(codesOf(*blocks->findBlock(L"SHFE_CU")), (std::vector<CodeKey>{keys[2]}));
    EXPECT_EQ(codesOf(*blocks->findBlock(L"SHFE_A")), (std::vector<CodeKey>{keys[0], keys[1]}));
    auto rule = std::dynamic_pointer_cast<BlockRule>(blocks->findBlock(L"SHFE_CU"));
    ASSERT_TRUE(rule);
    // Leaf and reference share the identity SHFE_CU and are filed in file order, so the
    // reference's rules are the ones in the registry. The comparison is by pointer, not by
    // content.
    EXPECT_EQ(rule->getRules(), ref.rules);  // shared with the node last filed
    EXPECT_EQ(menu->getBlockAt(shfe.children, 2), blocks->findBlock(L"SHFE_A"));
    EXPECT_FALSE(menu->getBlockAt(shfe.children, 3));
    EXPECT_FALSE(menu->getBlockAt(tree->items(), 0));  // a branch
    EXPECT_FALSE(blocks->findBlock(L"DROPPED"));
    ASSERT_TRUE(blocks->findBlock(L"1000"));
    EXPECT_FALSE(blocks->findBlock(L"1000")->getCodes());  // a leaf without rules holds nothing

    // Each filed leaf announces its identity in file order, even when it replaces an earlier
    // block, hence SHFE_CU twice. "DROPPED" and "TWIN" announce nothing.
    EXPECT_EQ(takePosted().texts, (std::vector<std::wstring>{L"SHFE_CU", L"SHFE_CU", L"SHFE_A", L"1000"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(BlockMenuFile, KeepLoadedReadsNothingAndABrokenFileKeepsTheTree) {
    vxtest::AssertCounter before;
    // Asking for a node before any load yields null and raises one assertion.
    EXPECT_FALSE(menu->getMenuNode(L"上海期货交易所"));
    EXPECT_EQ(before.delta(), 1u);

    writeMenu(menuXml());
    ASSERT_TRUE(menu->load(false));
    BlockMenu::NodeSetPtr tree = menu->getNodes();
    takePosted();

    // The file is now cut off in the middle, so load(true) can succeed only by not reading it.
    writeMenu("<Root><Nodes>");
    EXPECT_TRUE(menu->load(true));
    EXPECT_EQ(menu->getNodes(), tree);
    EXPECT_TRUE(takePosted().ids.empty());

    EXPECT_FALSE(menu->load(false));
    EXPECT_EQ(menu->getNodes(), tree);
    // A single text also shows that the load(true) above reported nothing.
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"加载UserMarket.xml失败"}));

    // A new tree replaces the old one whole; a reader keeps what it took.
    writeMenu("<Root/>");
    ASSERT_TRUE(menu->load(false));
    EXPECT_TRUE(menu->getNodes()->empty());
    EXPECT_EQ(tree->size(), 2u);
    EXPECT_EQ(branch(tree->items()[0]).children.size(), 3u);
}

TEST_F(BlockMenuFile, TheInstallationCopyServesAndAMissingFileFails) {
    // With no copy in either folder the load fails and there is still no tree at all, not an empty
    // one.
    EXPECT_FALSE(menu->load(false));
    EXPECT_FALSE(menu->getNodes());
    writeMenu(menuXml(), "cfg");
    EXPECT_TRUE(menu->load(false));
    EXPECT_EQ(menu->getNodes()->size(), 2u);
    // The one error comes from the first load; falling back to the installation copy is not
    // reported.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(BlockMenuFile, RuleTextsAreCheckedAndCut) {
    // Ten characters more than the 80 a rule keeps for its code.
    const std::string longCode(90, 'c');
    writeMenu(R"(<Root><Nodes><Node Category="Leaf"><MenuName>r</MenuName><Block Identity="R"/><Rules>
        <Rule MarketID="2000" GroupCode="铜组" Variety="cu"><Code>)" + longCode + R"(</Code></Rule>
        <Rule MarketID="abc" GroupCode="verylonggroup"><Code Category="Wildcards">ag*</Code></Rule>
      </Rules></Node></Nodes></Root>)");
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(menu->load(false));
    // Non-ASCII group (read and stored), "Variety", "Code" without "Wildcards".
    EXPECT_EQ(asserts.delta(), 4u);
    const auto& node = leaf(menu->getNodes()->items()[0]);
    ASSERT_EQ(node.rules->size(), 2u);
    EXPECT_EQ((*node.rules)[0].getCode(), longCode.substr(0, 80));
    // A market id that is no number reads as 0, and the rule is kept rather than dropped.
    EXPECT_EQ((*node.rules)[1].marketID, 0);
    // The group is cut from 13 characters to 8, without an assertion.
    EXPECT_EQ((*node.rules)[1].getGroupCode(), "verylong");
}

TEST_F(BlockMenuFile, DeeplyNestedBranchesAreCut) {
    const int levels = 5000;
    std::string xml = "<Root><Nodes>";
    // The repeated name is no clash here, because each branch is the only child of its parent.
    for (int i = 0; i < levels; ++i) xml += R"(<Node Category="Branch"><MenuName>上海期货交易所</MenuName><Nodes>)";
    xml += R"(<Node Category="Leaf"><MenuName>deep</MenuName><Block Identity="DEEP"/></Node>)";
    for (int i = 0; i < levels; ++i) xml += "</Nodes></Node>";
    // This leaf follows the deep branch on the top level. It must still be filed, so the depth
    // limit may cut only the nested part and not end the whole read.
    xml += R"(<Node Category="Leaf"><MenuName>shallow</MenuName><Block Identity="SHALLOW"/></Node></Nodes></Root>)";
    writeMenu(xml);
    ASSERT_TRUE(menu->load(false));
    int depth = 0;
    BlockMenu::NodePtr node = menu->getMenuNode(L"上海期货交易所");
    while (node && node->isParent()) {
        ++depth;
        const auto& children = branch(node).children;
        // The child pointer is copied before the old node is released, so the walk is sound
        // although `children` refers into that node.
        node = children.empty() ? nullptr : children[0];
    }
    EXPECT_EQ(depth, BlockMenu::kMaxDepth);
    EXPECT_FALSE(blocks->findBlock(L"DEEP"));
    EXPECT_TRUE(blocks->findBlock(L"SHALLOW"));
}
