#pragma once
// The sound page ("提示音设置") of the trade settings dialog: for each of the
// sound player's eleven event slots whether it sounds and which wave file. The
// rows edit their own controls only; "确定" hands each row's choice to the
// player, which plays the new files from then on and writes them at program
// stop. The play button plays the file in the edit, saved or not, on the
// player's worker.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "TradeUI/DlgSetting/DlgTradeConfigureBase.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXLabelView.h"

class AudioPlayer;
class DlgTradeConfigureAudio;

// One slot's row: label, "发出提示音", the file edit, "浏览" and play.
class AudioSetting final : public VXButtonView::INotify, public VXEdit::INotify {
public:
    static constexpr const wchar_t* kNotFound = L"文件没有找到";

    AudioSetting(DlgTradeConfigureAudio& page, int32_t slot, const wchar_t* label);

    // Shows a file and flag; the box then follows the edit.
    void showChoice(const std::wstring& file, bool enabled);
    // The box follows the edit: empty unticks and disables it, a name ticks
    // and enables a disabled box (an enabled one keeps its state).
    void syncCheck();
    // The row's choice into the player's slot.
    void save();
    void browse();
    void play();
    // Lays the row out in a rectangle of the page.
    void layout(const RECT& row, float sx);

    void onButtonClicked(VXButtonView* button) override;
    void onEditChanged(VXEdit* edit) override;

    int32_t slot() const { return m_slot; }
    const wchar_t* label() const { return m_labelText; }
    VXCheckBoxView& check() { return m_check; }
    VXEdit& edit() { return m_edit; }
    VXButtonView& browseButton() { return m_browse; }
    VXButtonView& playButton() { return m_play; }

private:
    DlgTradeConfigureAudio& m_page;
    int32_t m_slot;
    const wchar_t* m_labelText;
    VXLabelConstTextT<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_label;
    VXButtonConstT<L"发出提示音", VXCheckBoxView> m_check;
    VXEdit m_edit;
    VXButtonConstT<L"浏览", ButtonBorderRadiusView> m_browse;
    ButtonImage m_play;
};

class DlgTradeConfigureAudio : public DlgTradeConfigureBase {
public:
    static constexpr int32_t kRows = 11;
    static constexpr const wchar_t* kLabels[kRows] = {
        L"下单成功时", L"下单失败时", L"撤单成功时", L"撤单失败时", L"成交时", L"开盘时",
        L"收盘时", L"止损触发时", L"止盈触发时", L"条件单触发时", L"套利缺腿时"};

    // The player outlives the page (the process's, or a test's own).
    DlgTradeConfigureAudio(Configs& configs, AudioPlayer& player);
    ~DlgTradeConfigureAudio() override;

    void load() override;
    void restore() override;
    void save() override;
    void onSize() override;

    AudioPlayer& player() { return m_player; }
    AudioSetting& row(int32_t slot) { return *m_rows[static_cast<size_t>(slot)]; }

private:
    AudioPlayer& m_player;
    std::array<std::unique_ptr<AudioSetting>, kRows> m_rows;
};
