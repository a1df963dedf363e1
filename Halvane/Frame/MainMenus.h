#pragma once
// The four drop-down menus of the main frame's band: "系统", "布局", "功能" and
// "帮助". Each answers what its rows read, whether a row is a separator, carries
// a check mark or ignores clicks; what a row does is the frame's business
// (MainFrame::onListViewRowClicked). UI thread only.

#include <cstdint>
#include <string>
#include <vector>

class AccountMgr;
class JValue;
class VXFontRes;

class MenuBase {
public:
    enum ItemType : int32_t { Item = 1, CheckItem = 2, Separator = 4, SubMenu = 8 };

    virtual ~MenuBase() = default;
    virtual std::wstring getTitle() const = 0;
    virtual int32_t getItemType(int32_t) const { return Item; }
    // Empty outside the rows.
    virtual std::wstring getText(int32_t row) const = 0;
    virtual int32_t getCount() const = 0;
    virtual bool hasCheckColumn() const { return false; }
    virtual bool isChecked(int32_t) const { return false; }
    virtual int32_t getSeparatorCount() const { return 0; }
    // The text column's width in the font.
    virtual int32_t getTextWidth(VXFontRes* font) = 0;
    // A disabled row neither closes the list nor reaches the frame.
    virtual bool isDisabled(int32_t) const { return false; }

protected:
    // n times the width of "中" in the font (n alone without a font).
    static int32_t cjkWidth(VXFontRes* font, int32_t n);
};

class MenuSys : public MenuBase {
public:
    enum Row : int32_t {
        kSettlement, kMarginCentre, kTradePassword, kFundPassword, kBankTransfer, kLoginAll,
        kSetAccounts, kSetGroups, kOpenUserFolder, kLock, kQuit, kCount
    };
    // The selection is read from that manager, which outlives the menu.
    explicit MenuSys(AccountMgr& accounts) : m_accounts(accounts) {}

    std::wstring getTitle() const override { return L"系统"; }
    std::wstring getText(int32_t row) const override;
    int32_t getCount() const override { return kCount; }
    int32_t getTextWidth(VXFontRes* font) override { return cjkWidth(font, 7); }
    // Rows of one account need a logged-in account as the default selection; the
    // account dialogs are not in the single-account edition.
    bool isDisabled(int32_t row) const override;

private:
    AccountMgr& m_accounts;
};

class MenuLayout : public MenuBase {
public:
    enum Row : int32_t { kNew, kSave, kSaveAs, kManage, kRestore, kSeparator, kAutoSave, kCount };

    std::wstring getTitle() const override { return L"布局"; }
    int32_t getItemType(int32_t row) const override;
    std::wstring getText(int32_t row) const override;
    int32_t getCount() const override { return kCount; }
    bool hasCheckColumn() const override { return true; }
    // "自动保存" is marked while changed layouts are saved without a question.
    bool isChecked(int32_t row) const override;
    int32_t getSeparatorCount() const override { return 1; }
    int32_t getTextWidth(VXFontRes* font) override { return cjkWidth(font, 4); }

    // The setting "c4" of the user settings, absent meaning on.
    static bool autoSave();
    static void toggleAutoSave();
};

class MenuFunction : public MenuBase {
public:
    static constexpr int32_t kRows = 18;
    // The panel kind of each row.
    static constexpr int32_t kPanelIds[kRows] = {2001, 2002, 2003, 2016, 2021, 2004, 2005, 2006, 2018,
                                                 2019, 2020, 2010, 2011, 2012, 2013, 2014, 2017, 2015};

    std::wstring getTitle() const override { return L"功能"; }
    // The panel factory's title of the row's kind.
    std::wstring getText(int32_t row) const override;
    int32_t getCount() const override { return kRows; }
    int32_t getTextWidth(VXFontRes* font) override { return cjkWidth(font, 6); }

    // The row's panel kind, 0 outside the rows.
    static int32_t panelId(int32_t row);
};

class MenuHelp : public MenuBase {
public:
    struct Item {
        std::wstring text;
        // 1 a link for the browser, 2 a local page in a web box, 3 the user
        // agreement; anything else does nothing.
        uint8_t kind = 1;
        std::wstring link;
    };

    // The process's menu from the edition profile's "HelpMenus", read once.
    static MenuHelp& getInstance();

    // From a "HelpMenus" value: an array of [text, kind, link] arrays; a missing
    // or mistyped element keeps its default, a non-array value gives no items. A
    // kind-2 link becomes a file address under the executable's folder.
    MenuHelp(const JValue& helpMenus, const std::string& exeFolder);

    std::wstring getTitle() const override { return L"帮助"; }
    // The items, then "升级" and "关于".
    std::wstring getText(int32_t row) const override;
    int32_t getCount() const override { return static_cast<int32_t>(m_items.size()) + 2; }
    int32_t getTextWidth(VXFontRes* font) override;

    const std::vector<Item>& items() const { return m_items; }
    int32_t upgradeRow() const { return static_cast<int32_t>(m_items.size()); }
    int32_t aboutRow() const { return upgradeRow() + 1; }
    // The last item of kind 3, or null.
    const Item* agreement() const { return m_agreement < 0 ? nullptr : &m_items[static_cast<size_t>(m_agreement)]; }

private:
    std::vector<Item> m_items;
    int32_t m_agreement = -1;
    VXFontRes* m_widthFont = nullptr;  // the font of m_width, a cache key only
    int32_t m_width = 0;
};
