// The default-volume page over the realistic trade list: one row per variety,
// the pending volumes and their editor, "恢复默认", entries of vanished codes,
// what "确定" hands the order panels, and a list that changes while the page
// is open.

#include <map>

#include "SettingsFixture.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_DefVol.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Variety.h"
#include "VXUtility/Json/Json.h"
#include "support/SavedCatalogueServices.h"
#include "support/TradeCatalogue.h"

using namespace settingstest;

namespace {

using DefVol = DlgTradeConfigure_DefVol;
using Varietys = TradeCodeInfos::Varietys;

std::string codeOf(size_t row) {
    std::wstring code;
    EXPECT_TRUE(Varietys::getVarietyCode(row, code));
    return to_utf8String(code);
}

}  // namespace

class DefaultVolumes : public SettingsFixture {
protected:
    void SetUp() override {
        vxtest::setCatalogueTradingDay();
        codes = vxtest::buildTradeCatalogue();
        vxtest::installTradeCatalogue(codes);
        // The order panels find an instrument's variety through the trade list.
        TradeCodesReceiver::registerServices();
        ASSERT_GT(Varietys::getVarietyCount(), 2u);
    }
    void TearDown() override { CodeInfos::getInstance().setTradeCodeInfos(0, nullptr); }

    // "Trade"."c0" of the saved file: member name → volume (-1 for a non-number).
    std::map<std::string, int64_t> savedVolumes() {
        const std::string text = saved();
        JDoc doc(text.c_str(), text.size());
        std::map<std::string, int64_t> out;
        for (auto [name, v] : JObj(doc["Trade"]["c0"])) out[std::string(name)] = v.isUInt() ? int64_t(v.toUInt()) : -1;
        return out;
    }
    static std::wstring cell(DefVol::GridDefVolumes& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }

    std::shared_ptr<TradeCodeInfos> codes;
    // SetUp sets the catalogue's day and the trade list's services.
    vxtest::SavedCatalogueServices services{&CatalogueServices::tradingDay, &CatalogueServices::tradeVariety,
                                            &CatalogueServices::tradeExchangeName, &CatalogueServices::hedgeText};
};

// Rows are the trade list's varieties in its order, with their names, codes
// and the volumes of "c0".
TEST_F(DefaultVolumes, RowsAreTheVarietiesWithTheirStoredVolumes) {
    withGlobal(R"({"Trade":{"c0":{")" + codeOf(1) + R"(":3}}})");
    open();
    DefVol& page = this->page<DefVol>(1);
    DefVol::GridDefVolumes& grid = page.grid();
    ASSERT_EQ(grid.getRowCount(), static_cast<int32_t>(Varietys::getVarietyCount()));
    ASSERT_EQ(grid.getColCount(), 3);
    EXPECT_EQ(grid.getCol(2)->caption, L"默认手数");
    EXPECT_EQ(grid.getColAlign(2), 2);
    for (int32_t row : {0, 1, grid.getRowCount() - 1}) {
        const auto variety = Varietys::getVariety(static_cast<size_t>(row));
        EXPECT_EQ(cell(grid, row, DefVol::kName), variety->getCellText(DefVol::kName));
        EXPECT_EQ(cell(grid, row, DefVol::kCode), to_wideFromUtf8(codeOf(static_cast<size_t>(row))));
        EXPECT_EQ(cell(grid, row, DefVol::kVolume), row == 1 ? L"3" : L"1");
    }
}

// The editor starts from the value the cell shows; 0, a negative and an empty
// text are refused with the field's box and store nothing (never 1); after
// "确定" the order panels read the new value.
TEST_F(DefaultVolumes, EditorStartsFromTheShownValueAndRefusesNoVolume) {
    withGlobal(R"({"Trade":{"c0":{")" + codeOf(0) + R"(":3}}})");
    open();
    DefVol::GridDefVolumes& grid = page<DefVol>(1).grid();
    const auto variety = Varietys::getVariety(0);
    grid.setDefVolume(variety, 5);
    auto& editor = grid.editor();
    struct Step {
        bool type;  // false: committed as opened
        std::wstring typed;
        const wchar_t* shown;
        std::string box;  // "title|text" of the refusal, empty for none
    } steps[] = {
        {false, L"", L"5", ""},  // unchanged: stays 5 (the editor opened at 5, not the saved 3)
        {true, L"0", L"5", "错误提示|默认手数：不能小于1"},
        {true, L"7", L"7", ""},
        {true, L"", L"7", "错误提示|请输入默认手数"},  // cleared
        {true, L"-4", L"7", "错误提示|默认手数：不能为负数"},
        {true, L"12", L"12", ""},
    };
    BoxCloser closer(hp());
    size_t boxes = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(to_utf8String(s.typed));
        grid.openEditor(0, RECT{0, 0, 80, 28});
        EXPECT_EQ(editor.edit().getText(), cell(grid, 0, DefVol::kVolume));
        if (s.type) editor.edit().setText(s.typed);
        EXPECT_EQ(editor.commit(), s.box.empty());
        EXPECT_EQ(cell(grid, 0, DefVol::kVolume), s.shown);
        if (!s.box.empty()) {
            ASSERT_EQ(closer.boxes().size(), ++boxes);
            EXPECT_EQ(closer.boxes().back(), s.box);
        }
        editor.cancel();
    }
    // The plus button steps from the shown value.
    grid.openEditor(0, RECT{0, 0, 80, 28});
    editor.plusButton().onClicked();
    EXPECT_EQ(editor.edit().getText(), L"13");
    EXPECT_TRUE(editor.commit());
    EXPECT_EQ(cell(grid, 0, DefVol::kVolume), L"13");
    const CodeInfoPtr info = variety->getCodeInfo(0);
    ASSERT_TRUE(info);
    EXPECT_EQ(configs->getDefVolumeFor(info), 3) << "nothing stored before 确定";
    dialog->confirm();
    EXPECT_EQ(configs->getDefVolumeFor(info), 13);
    EXPECT_EQ(savedVolumes()[codeOf(0)], 13);
}

// "恢复默认" then "确定" empties the table: every variety 1, "c0" written empty.
TEST_F(DefaultVolumes, RestoreThenConfirmEmptiesTheTable) {
    withGlobal(R"({"Trade":{"c0":{")" + codeOf(0) + R"(":3,")" + codeOf(1) + R"(":4}}})");
    open();
    DefVol::GridDefVolumes& grid = page<DefVol>(1).grid();
    EXPECT_EQ(cell(grid, 1, DefVol::kVolume), L"4");
    dialog->restore();
    EXPECT_EQ(cell(grid, 1, DefVol::kVolume), L"1");
    dialog->confirm();
    EXPECT_TRUE(configs->getDefVolumes().empty());
    EXPECT_EQ(configs->getDefVolumeFor(Varietys::getVariety(1)->getCodeInfo(0)), 1);
    EXPECT_TRUE(savedVolumes().empty());
    EXPECT_NE(saved().find(R"("c0":{})"), std::string::npos);
}

// Entries of codes no longer listed survive the page and the file; values
// that are no numbers or below 1 read and save as 1.
TEST_F(DefaultVolumes, VanishedCodesSurviveAndBadVolumesBecomeOne) {
    withGlobal(R"({"Trade":{"c0":{"gone9":7,"bad":"x","neg":-3,")" + codeOf(0) + R"(":2}}})");
    open();
    page<DefVol>(1);
    dialog->confirm();
    const auto volumes = savedVolumes();
    EXPECT_EQ(volumes.at("gone9"), 7);
    EXPECT_EQ(volumes.at("bad"), 1);
    EXPECT_EQ(volumes.at("neg"), 1);
    EXPECT_EQ(volumes.at(codeOf(0)), 2);
}

// A list replaced while the page is open is counted again on 4102; a row the
// current list no longer has shows empty cells with one record.
TEST_F(DefaultVolumes, AChangedListIsPickedUpOnTheNextRefresh) {
    withGlobal("");
    open();
    DefVol& page = this->page<DefVol>(1);
    const int32_t before = page.grid().getRowCount();
    auto more = vxtest::buildTradeCatalogue(
        {{.code = "zz2509", .exchange = "SHFE", .product = "zz", .name = L"新品种"}});
    vxtest::installTradeCatalogue(more);
    EXPECT_EQ(page.grid().getRowCount(), before);
    hub().post(kMsgRecount);
    run();
    EXPECT_EQ(page.grid().getRowCount(), before + 1);

    CodeInfos::getInstance().setTradeCodeInfos(0, nullptr);
    vxtest::AssertCounter asserts;
    for (int32_t field : {DefVol::kName, DefVol::kCode, DefVol::kVolume})
        EXPECT_EQ(cell(page.grid(), 0, field), L"");
    EXPECT_EQ(asserts.delta(), 1u);
    hub().post(kMsgRecount);
    run();
    EXPECT_EQ(page.grid().getRowCount(), 0);
}
