// The report columns of smart orders: a node's id, creation time and status,
// and a root's log type, finish time and status text with its colour, and
// what a root shows from its strategy rule and its child.

#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

using ValuesTest = OrderTest;

// 2024-06-12 08:00:00 in the exchanges' zone.
constexpr const char* kRootJson = R"({"e":[48,48,3500.0,0,2,3,51,49,49,1,"",false],"o1":9,"o2":1718150400,)"
                                  R"("o0":1,"o5":[0],"r":1,"a":"rb2410","rob0":[1718157845,3306,2]})";

TEST_F(ValuesTest, TheNodesColumnsShowItsIdCreationTimeAndStatus) {
    JDoc doc(kRootJson, strlen(kRootJson));
    auto r = std::make_shared<AccSmartOrder>(doc.root());
    roots.push_back(r);
    const std::pair<int, std::wstring> cases[] = {
        {24, L"9"},           {65, L"9"},          {8026, L"9"},
        {159, L"08:00:00"},   {8027, L"08:00:00"}, {160, L"20240612"},
        {8062, L"20240612"},  {8019, L"2024-06-12 08:00:00"},
    };
    for (const auto& [field, text] : cases) {
        ItemTextColor cell;
        const wchar_t* shown = r->getText(field, cell);
        ASSERT_TRUE(shown) << field;
        EXPECT_EQ(std::wstring(shown), text) << field;
    }
    ItemTextColor cell;
    EXPECT_EQ(r->getText(12345, cell), nullptr) << "a field of no kind here";
}

// Error before waiting, waiting before cancelled, cancelled before finished.
TEST_F(ValuesTest, TheStatusColumnRendersTheFlagsInPriorityOrder) {
    const std::pair<uint16_t, std::wstring> cases[] = {
        {0x89, L"错误"}, {0xC0, L"等待触发"}, {0x88, L"已撤单"}, {0xA0, L"已完成"}, {0x06, L"进行中"}, {0x00, L"进行中"},
    };
    auto f = finalOf(*root());
    for (const auto& [flags, text] : cases) {
        f->assignFlags(flags);
        ItemTextColor cell;
        ASSERT_TRUE(f->getText(8030, cell));
        EXPECT_EQ(std::wstring(cell.text), text) << std::hex << flags;
    }
}

TEST_F(ValuesTest, TheRootStatusFollowsFinishErrorAndAction) {
    constexpr uint32_t kept = 0x12345678;
    struct Case {
        uint16_t flags;
        uint8_t action;
        const wchar_t* text;
        uint32_t colour;
    };
    using R = RootSmartOrderBase;
    const Case cases[] = {
        {0x80, R::kRunning, L"已完成", R::kCompletedColour},  {0xA0, R::kStopped, L"已完成", R::kCompletedColour},
        {0x81, R::kStopped, L"已终止", R::kStoppedColour},    {0x81, R::kRunning, L"已终止", kept},
        {0x00, R::kNew, L"未知", kept},                       {0x00, R::kRunning, L"执行中", R::kRunningColour},
        {0x02, R::kPaused, L"已暂停", R::kPausedColour},      {0x00, R::kStopped, L"已终止", R::kStoppedColour},
        {0x00, R::kCompleted, L"已完成", R::kCompletedColour},
    };
    for (const Case& c : cases) {
        uint32_t colour = kept;
        EXPECT_EQ(std::wstring(R::statusText(c.flags, c.action, colour)), c.text) << c.flags << " " << int(c.action);
        EXPECT_EQ(colour, c.colour) << c.flags << " " << int(c.action);
    }
    // Through a root: the cell takes the text and the colour.
    JDoc doc(kRootJson, strlen(kRootJson));
    auto r = std::make_shared<AccSmartOrder>(doc.root());
    roots.push_back(r);
    ItemTextColor cell;
    cell.color = kept;
    ASSERT_TRUE(r->getText(8108, cell));
    EXPECT_EQ(std::wstring(cell.text), L"已暂停");
    EXPECT_EQ(cell.color, R::kPausedColour);
}

TEST_F(ValuesTest, TheRootShowsItsLogTypeAndFinishTime) {
    JDoc doc(kRootJson, strlen(kRootJson));
    auto r = std::make_shared<AccSmartOrder>(doc.root());
    roots.push_back(r);
    const FieldValue logType = r->getValue(8038);
    EXPECT_EQ(logType.getType(), FVT_LOG_TYPE);
    EXPECT_EQ(logType.getInt(), 3306);
    ItemTextColor cell;
    ASSERT_TRUE(r->getText(8109, cell));
    EXPECT_EQ(std::wstring(cell.text), L"10:04:05");
    // An unfinished root shows nothing there.
    auto fresh = root();
    ASSERT_TRUE(fresh->getText(8109, cell));
    EXPECT_EQ(std::wstring(cell.text), L"");
}

// A strategy's rule (type above 100) that shows `text` in every column; an
// empty text shows nothing.
class ColumnRule : public OrderRuleBaseType<150> {
public:
    explicit ColumnRule(std::wstring text) : OrderRuleBaseType<150>(L"列"), m_text(std::move(text)) {}
    void getDescribe(std::wstring& text) const override { text += m_text; }
    SmartOrderRef newOrder(const SmartOrderRef&, InsertOrderInfo&, bool&, const OrderRuleRef&) override {
        return nullptr;
    }
    bool getText(int, std::wstring& text) const override {
        if (m_text.empty()) return false;
        text = m_text;
        return true;
    }
    OrderRuleRef clone() const override { return std::shared_ptr<ColumnRule>(new ColumnRule(*this, CloneOf{*this})); }

private:
    ColumnRule(const ColumnRule& source, CloneOf from) : OrderRuleBaseType<150>(from), m_text(source.m_text) {}
    std::wstring m_text;
};

// A carrier that shows a loop's progress in column 8115, as a strategy's container does.
class LoopNode : public OneChildSmartOrderEx {
public:
    using OneChildSmartOrderEx::OneChildSmartOrderEx;
    const wchar_t* getText(int field, ItemTextColor& cell) const override {
        if (field == 8115) return cell.set(FieldValue::ofWText(L"2/连续"));
        return OneChildSmartOrderEx::getText(field, cell);
    }
};

// The root's own column first; then its strategy rule's text; only for 8115
// the text of its child, and nothing without a child.
TEST_F(ValuesTest, TheRootShowsItsStrategyRuleThenFor8115ItsChild) {
    struct Case {
        const wchar_t* ruleText;  // null: no strategy rule
        bool child;
        int field;
        const wchar_t* text;  // null: none; "#": the root's id
    };
    const Case cases[] = {
        {nullptr, true, 8115, L"2/连续"}, {L"", true, 8115, L"2/连续"},  {nullptr, false, 8115, nullptr},
        {L"网格", true, 8115, L"网格"},   {L"网格", false, 8116, L"网格"}, {nullptr, true, 8116, nullptr},
        {L"网格", true, 24, L"#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ruleText ? "rule " : "") << c.child << " " << c.field);
        InsertOrderInfoEx r = request();
        if (c.ruleText) r.rules.addRule(std::make_shared<ColumnRule>(c.ruleText));
        auto made = std::make_shared<AccSmartOrder>(r, 3306);
        roots.push_back(made);
        if (c.child) {
            std::unique_lock lock(made->rootLock());
            made->setOrder(std::make_shared<LoopNode>(made->getInsertOrderInfo(), made));
        }
        ItemTextColor cell;
        const wchar_t* shown = made->getText(c.field, cell);
        if (!c.text) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(std::wstring(shown), std::wstring(c.text) == L"#" ? std::to_wstring(made->getID()) : c.text);
    }
}

}  // namespace
}  // namespace orders
