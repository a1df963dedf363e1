/*
 * Provides the rows of the four main menus: their texts, and where needed their disabled, checked
 * and width answers. Rows are plain indexes, so the order of each text table is part of its menu's
 * behaviour. State is read from the accounts and the configuration on each question, except in the
 * help menu, which is built once from the licence data.
 */
#include "Halvane/Frame/MainMenus.h"

#include <algorithm>

#include "Halvane/Configure/Configs.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXConfig/Paths.h"
#include "Include/VXFunctions.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXUtility/Json/JValue.h"

int32_t MenuBase::cjkWidth(VXFontRes* font, int32_t n) { return font ? font->getCJKCharSize().cx * n : n; }

// ---- 系统 ----

std::wstring MenuSys::getText(int32_t row) const {
    static const wchar_t* const kTexts[kCount] = {L"查询结算单", L"保证金监控中心", L"修改交易密码", L"修改资金密码",
                                                  L"银期转账",   L"全部登录",       L"多账号设置",   L"分组设置",
                                                  L"打开配置目录", L"锁定软件",     L"退出系统"};
    if (row < 0 || row >= kCount) {
        VX_ASSERT_FAIL();
        return {};
    }
    return kTexts[row];
}

bool MenuSys::isDisabled(int32_t row) const {
    switch (row) {
        case kSettlement:
        case kTradePassword:
        case kFundPassword:
        case kBankTransfer: {
            // These rows work on one account: they are disabled while a group is selected, when
            // the account cannot be found, and until it is logged in.
            const SelAccGroup sel = m_accounts.getDefSelAccGroup();
            if (sel.getType() != SelAccGroupKeyView::kAccount) return true;
            const AccountRef account = m_accounts.getAccRef(sel.getID());
            return !account || !account->isLogined();
        }
        case kSetAccounts:
        case kSetGroups:
            return Configs::getInstance().singleMode;
        default:
            return false;
    }
}

// ---- 布局 ----

int32_t MenuLayout::getItemType(int32_t row) const {
    if (row == kSeparator) return Separator;
    return row == kAutoSave ? CheckItem : Item;
}

std::wstring MenuLayout::getText(int32_t row) const {
    static const wchar_t* const kTexts[kCount] = {L"新建布局", L"保存布局", L"另存布局", L"管理布局",
                                                  L"还原布局", L"",         L"自动保存"};
    return row >= 0 && row < kCount ? kTexts[row] : L"";
}

bool MenuLayout::isChecked(int32_t row) const { return row == kAutoSave && autoSave(); }

bool MenuLayout::autoSave() { return Configs::getInstance().global().getBool("c4", true); }

void MenuLayout::toggleAutoSave() {
    JConfigGlobal& global = Configs::getInstance().global();
    // The default must match the one in autoSave(). With nothing stored, the setting reads as on,
    // so the first toggle stores false.
    global.setBool("c4", !global.getBool("c4", true));
}

// ---- 功能 ----

int32_t MenuFunction::panelId(int32_t row) { return row >= 0 && row < kRows ? kPanelIds[row] : 0; }

std::wstring MenuFunction::getText(int32_t row) const {
    const int32_t id = panelId(row);
    // Id 0 stands for a row outside the table and gives an empty text without the warning below.
    if (!id) return {};
    std::wstring title = getUIBaseTitle(id);
    if (title.empty()) VXLOG_WARN("Halvane/UIBaseFactory: getUITypeName has no title for {}", id);
    return title;
}

// ---- 帮助 ----

MenuHelp& MenuHelp::getInstance() {
    // Built on the first call and kept, so the licence must be loaded before then; later changes
    // to it do not reach the menu.
    static MenuHelp menu(Configs::getInstance().getLicense().root().get("HelpMenus"),
                         PathConfig::getInstance().dirExeA());
    return menu;
}

MenuHelp::MenuHelp(const JValue& helpMenus, const std::string& exeFolder) {
    if (!helpMenus.isArr()) return;
    // Trailing slashes go because one is added back below: "/opt/app/" and "a.html" join as
    // "/opt/app/a.html". A lone "/" stays.
    std::string folder = exeFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A malformed element still adds a row, perhaps blank, so row numbers match positions in the
    // array.
    for (const JValue& element : JArr(helpMenus)) {
        Item item;
        if (element.isArr()) {
            const JArr fields(element);
            if (fields.size() > 0 && fields[0].isStr()) item.text = fields[0].toStrW();
            // A kind outside a byte is no kind this menu knows: the row does nothing.
            if (fields.size() > 1 && fields[1].isInt()) {
                const int64_t kind = fields[1].toInt64();
                item.kind = kind >= 0 && kind <= 255 ? static_cast<uint8_t>(kind) : 0;
            }
            if (fields.size() > 2 && fields[2].isStr()) item.link = fields[2].toStrW();
        }
        // The folder is absolute, so "file://" and the folder give the "file:///" form.
        if (item.kind == 2) item.link = to_wideFromUtf8("file://" + folder + "/") + item.link;
        m_items.push_back(std::move(item));
        // If several items have kind 3, the last one is remembered.
        if (m_items.back().kind == 3) m_agreement = static_cast<int32_t>(m_items.size()) - 1;
    }
}

std::wstring MenuHelp::getText(int32_t row) const {
    // The configured items come first, then the two fixed rows: with n = 3, row 3 is "升级" and row
    // 4 is "关于".
    const int32_t n = upgradeRow();
    if (row >= 0 && row < n) return m_items[static_cast<size_t>(row)].text;
    if (row == n) return L"升级";
    if (row == n + 1) return L"关于";
    return {};
}

int32_t MenuHelp::getTextWidth(VXFontRes* font) {
    // The width is cached for the last font only, which works because the texts are filled in by
    // the constructor. A null font is never served from the cache.
    if (font && font == m_widthFont) return m_width;
    // Starts at two characters, the length of "升级" and "关于", which are not in m_items.
    int32_t width = cjkWidth(font, 2);
    if (font)
        for (const Item& item : m_items)
            width = std::max<int32_t>(width, font->getTextSize(item.text.c_str(), static_cast<int>(item.text.size())).cx);
    m_widthFont = font;
    m_width = width;
    return width;
}
