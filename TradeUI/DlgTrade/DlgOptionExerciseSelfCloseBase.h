#pragma once
// The shared part of the option exercise and self-close dialogs: one option
// position of one account (copied when the dialog opens, never followed),
// shown as its trade code and hedge flag, and the volume to send. Each dialog
// sends one request through the account's gateway after a confirmation and
// closes on success; the answers reach the exercise-order panel as records.
// The account and the position are looked up again at every click: an
// account deleted meanwhile gives "账号不存在", a position closed meanwhile
// "持仓不存在", and nothing is sent. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/PosKey.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXCtrl/VXUIBase.h"

class LocalPosInfo;
using LocalPosInfoPtr = std::shared_ptr<LocalPosInfo>;

// Open the modal dialogs over the parent's window for one option position.
void openOptionExercise(VXUIBase* parent, const LocalPosInfoPtr& pos);
void openOptionSelfClose(VXUIBase* parent, const LocalPosInfoPtr& pos);

class DlgOptionExerciseSelfCloseBase : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int32_t kWidth = 360, kHeight = 182;  // 96-DPI units
    static constexpr int32_t kGap = 8, kRowHeight = 26, kTextWidth = 128, kLeft = 68, kButtonHeight = 38;
    static constexpr int kResultSent = 2;
    static constexpr const wchar_t* kZeroVolume = L"数量不能为0";
    static constexpr const wchar_t* kBadVolume = L"数量超出范围";
    static constexpr const wchar_t* kNoAccount = L"账号不存在";
    static constexpr const wchar_t* kNoPosition = L"持仓不存在";

    explicit DlgOptionExerciseSelfCloseBase(const wchar_t* title);

    // Runs the dialog modal over the parent's window; its result (2 sent).
    int doModal(VXUIBase* parent);
    SIZE getSize(int32_t width, int32_t height) override;

    const std::wstring& title() const { return m_title; }
    const std::string& tradeCode() const { return m_tradeCode; }
    const std::wstring& hedgeText() const { return m_hedgeText.getText(); }
    VXEditNumeric& volumeEdit() { return m_volume.edit(); }
    // 2 once a request was sent, else 0.
    int result() const { return m_result; }

protected:
    // Copies the position's key and shows its code and hedge flag.
    void fillCommon(const LocalPosInfo& pos);
    // The account of the position now; none when it was deleted.
    AccountRef account() const;
    // The volume typed: 0 or none focus the edit after an error box.
    std::optional<int32_t> readVolume();
    // The position as the account holds it now; none after the box that says
    // the account or the position is gone.
    LocalPosInfoPtr currentPosition();
    // The volume edit takes the focus for a retype (only in a shown dialog).
    void focusVolume();
    // A request's answer: its error in a box, or the dialog closes as sent.
    void finish(const wchar_t* error);
    void setVolume(int32_t volume);
    void setTitle(std::wstring title) { m_title = std::move(title); }
    // Rows of the layout, scaled: the top of row n (0-based, each 26 high
    // with 8 between) and the x of the labels and of the fields.
    int32_t px(int32_t units) const;
    int32_t rowTop(int32_t row) const;
    int32_t labelLeft() const { return getRect().left + px(kLeft); }
    int32_t fieldLeft();
    // Places the common rows (code, hedge flag; volume).
    void layoutCommon();

    int32_t m_accountId = 0;
    PosKey m_key;
    bool m_split = false;  // today and yesterday kept apart
    std::string m_tradeCode;

    VXLabelContentConstT<L"合约"> m_codeLabel{this};
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_codeText{this};
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_hedgeText{this};
    VXLabelContentConstT<L"数量"> m_volumeLabel{this};
    VXSpinEditT<VXEditNumeric> m_volume{this};

private:
    std::wstring m_title;
    int m_result = 0;
};
