#pragma once
// The quote sheet's row menu. A custom list offers "删除" and "切换成主力"
// (the latter greyed on a main contract), any other block "加入自选". Every
// command acts on the window group's instrument, which the right press on
// the row has just chosen. UI thread only.

#include <cstdint>

#include "QuoteUI/DlgSheetBlock.h"
#include "VXCtrl/Menu/VXMenuView.h"

class DlgSheetBlock::Menu : public VXMenuView {
public:
    class IData {
    public:
        virtual const wchar_t* getText(int32_t item) = 0;
        virtual int32_t getCount() = 0;
        // 1 for a command item; -1 asks for the separator kind (0).
        virtual int32_t getItemType(int32_t item) = 0;
        virtual int32_t getWidth(VXFontRes* font) = 0;
        // Runs the command on its own mouse message; others are ignored.
        virtual void onRowBKMouse(int32_t item, uint32_t code) = 0;
        virtual bool isDisabled(int32_t item) = 0;

    protected:
        ~IData() = default;
    };

    // Custom lists: 0 "删除", 1 "切换成主力", run on the left release.
    class CustomData final : public IData {
    public:
        explicit CustomData(DlgSheetBlock& sheet) : m_sheet(sheet) {}
        const wchar_t* getText(int32_t item) override;
        int32_t getCount() override { return 2; }
        int32_t getItemType(int32_t item) override;
        int32_t getWidth(VXFontRes* font) override;
        void onRowBKMouse(int32_t item, uint32_t code) override;
        bool isDisabled(int32_t item) override;

        // The group's instrument removed from the shown list, by its own key
        // or else by its other key; true when removed (4101 posted).
        bool deleteSelected();
        // The group's instrument replaced by its variety's main contract.
        void switchToMain();

    private:
        DlgSheetBlock& m_sheet;
    };

    // Other blocks: 0 "加入自选", run on the left press.
    class NormalData final : public IData {
    public:
        explicit NormalData(DlgSheetBlock& sheet) : m_sheet(sheet) {}
        const wchar_t* getText(int32_t item) override;
        int32_t getCount() override { return 1; }
        int32_t getItemType(int32_t item) override;
        int32_t getWidth(VXFontRes* font) override;
        void onRowBKMouse(int32_t item, uint32_t code) override;
        bool isDisabled(int32_t) override { return false; }

    private:
        DlgSheetBlock& m_sheet;
    };

    explicit Menu(DlgSheetBlock& sheet);

    // Custom lists get the editing items, other blocks the adding one.
    void chooseData(bool custom) { m_data = custom ? static_cast<IData*>(&m_custom) : &m_normal; }
    IData& data() { return *m_data; }
    CustomData& customData() { return m_custom; }
    NormalData& normalData() { return m_normal; }

    int32_t getRowCount() override { return m_data->getCount(); }
    int32_t getItemType(int32_t row) override { return m_data->getItemType(row); }
    int32_t getMaxTextWidth(VXFontRes* font) override { return m_data->getWidth(font); }
    bool isItemDisabled(int32_t row) override { return m_data->isDisabled(row); }
    const wchar_t* getItemText(int32_t row, wchar_t*, int32_t) override { return m_data->getText(row); }
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;

private:
    CustomData m_custom;
    NormalData m_normal;
    IData* m_data = &m_normal;
};
