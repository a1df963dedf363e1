#pragma once
// The two list editors headless: a registry of their own over a store in a
// temporary account folder, a block menu read from a "UserMarket.xml" whose
// varieties list fixed contracts of the shared trade-front list, and a box
// recorder that also types names into name boxes and closes the spread
// dialogs the editor opens (recording their titles and target lists).

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Halvane/Blocks/BlockMenu.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Frame/DlgConfirmEdit2.h"
#include "Halvane/LocalData/LocalData.h"
#include "tests/Halvane/Frame/Spread/SpreadEditorFixture.h"

namespace blockedit {

// A variety's block: a fixed list of contracts.
class FixedBlock : public BlockBase {
public:
    FixedBlock(std::wstring id, BlockCodes codes) : BlockBase(id, id, id), m_codes(std::move(codes)) {}
    uint8_t getType() const override { return BT_SERVER; }
    BlockCodesPtr makeCodes() const override { return std::make_shared<const BlockCodes>(m_codes); }
    bool has(const CodeKey& code) const override {
        return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
    }

private:
    BlockCodes m_codes;
};

// Two exchanges with varieties; the third exchange's branch is empty.
inline const char* kMenuXml = R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Nodes>
  <Node Category="Branch"><MenuName>上海期货交易所</MenuName><Nodes>
    <Node Category="Leaf"><MenuName>螺纹钢</MenuName><Block Identity="T_RB" Title="螺纹钢"/></Node>
    <Node Category="Leaf"><MenuName>铜</MenuName><Block Identity="T_CU" Title="铜"/></Node>
  </Nodes></Node>
  <Node Category="Branch"><MenuName>大连商品交易所</MenuName><Nodes>
    <Node Category="Leaf"><MenuName>豆粕</MenuName><Block Identity="T_M" Title="豆粕"/></Node>
  </Nodes></Node>
  <Node Category="Branch"><MenuName>郑州商品交易所</MenuName><Nodes/></Node>
</Nodes></Root>)";

class BlockEditorFixture : public spreadtest::SpreadEditorFixture {
protected:
    void SetUp() override {
        SpreadEditorFixture::SetUp();
        for (const char* sub : {"account", "cacheBlock", "cfgBlock", "cacheCfg", "cfg"})
            std::filesystem::create_directories(m_dir.path() / sub);
        openRegistry();
        blocks->loadCustomBlocks();
        writeMenu(kMenuXml);
        CompanyMsgCenter::getInstance().takePending();
    }
    void TearDown() override {
        menu.reset();
        blocks.reset();
        if (store) store->shutdown();
        store.reset();
        SpreadEditorFixture::TearDown();
    }

    // A fresh store and registry over the same folders: a restart.
    void openRegistry() {
        menu.reset();
        blocks.reset();
        if (store) store->shutdown();
        store = std::make_unique<LocalData>((m_dir.path() / "account").wstring());
        const std::filesystem::path d = m_dir.path();
        blocks = std::make_unique<Blocks>(store.get(), Blocks::Folders{(d / "cacheBlock").string(), (d / "cfgBlock").string(),
                                                                       (d / "cacheCfg").string(), (d / "cfg").string()});
        menu = std::make_unique<BlockMenu>(*blocks);
    }
    // Reads the menu (an empty text: no file) and files the varieties' lists.
    void writeMenu(const std::string& xml) {
        const auto file = m_dir.path() / "cacheCfg" / "UserMarket.xml";
        if (xml.empty()) std::filesystem::remove(file);
        else vxtest::writeFile(file, xml);
        menu = std::make_unique<BlockMenu>(*blocks);
        menu->load(false);
        blocks->_addBlock(std::make_shared<FixedBlock>(L"T_RB", BlockCodes{key("rb2505"), key("rb2506"), key("rb2507")}));
        blocks->_addBlock(std::make_shared<FixedBlock>(L"T_CU", BlockCodes{key("cu2505"), key("cu2506")}));
        blocks->_addBlock(std::make_shared<FixedBlock>(L"T_M", BlockCodes{key("m2505")}));
    }

    // Runs a step with the boxes recorded and answered; name boxes get the
    // given names in order (none left: cancelled); spread dialogs are closed.
    std::vector<std::string> run(const std::function<void()>& step, std::vector<int> answers = {},
                                 std::vector<std::wstring> names = {}) {
        auto queue = std::make_shared<std::deque<std::wstring>>(names.begin(), names.end());
        opened.clear();
        spreadtest::BoxRecorder rec(*hp, std::move(answers), [this, queue](VXWnd& top) {
            auto* dlg = dynamic_cast<DlgModalBase*>(top.getRoot());
            if (!dlg || dlg->wnd().getResult() != DlgResult::None) return;
            if (auto* box = dynamic_cast<DlgConfirmEdit2Base*>(dlg)) {
                if (queue->empty()) return box->cancelButton().onClicked();
                box->edit().setText(queue->front());
                queue->pop_front();
                box->okButton().onClicked();
                return;
            }
            std::string target;
            if (auto* spread = dynamic_cast<DlgSetArbitrageBase*>(dlg); spread && spread->targetList())
                target = to_utf8String(spread->targetList()->getName());
            opened.push_back(to_utf8String(top.getTitle()) + "|" + target);
            dlg->wnd().closeWnd(DlgResult::Dismiss);
        });
        step();
        rec.stop();
        return rec.boxes();
    }

    static std::vector<std::string> names(const BlockBase& block) {
        std::vector<std::string> out;
        if (BlockCodesPtr codes = block.getCodes())
            for (const CodeKey& k : *codes) {
                const auto arb = k.getArbCodeInfo();
                out.push_back(arb ? to_utf8String(arb->name) : text(k));
            }
        return out;
    }
    std::vector<std::string> watchListNames() const {
        std::vector<std::string> out;
        std::shared_lock lock(blocks->lock());
        for (const auto& l : blocks->customsUnsafe().lists()) out.push_back(to_utf8String(l->getName()));
        return out;
    }
    std::vector<std::string> spreadListNames() const {
        std::vector<std::string> out;
        std::shared_lock lock(blocks->lock());
        for (const auto& l : blocks->arbsUnsafe().lists()) out.push_back(to_utf8String(l->getName()));
        return out;
    }

    vxtest::TempDir m_dir;
    std::unique_ptr<LocalData> store;
    std::unique_ptr<Blocks> blocks;
    std::unique_ptr<BlockMenu> menu;
    std::vector<std::string> opened;  // "title|target list" of the spread dialogs opened
};

}  // namespace blockedit
