#pragma once
// The option exercise dialog ("行权 - {account}") and the self-close dialog
// ("自对冲 - {account}") over one option position. The exercise dialog offers
// today's or yesterday's available volume where the exchange keeps them apart
// (re-read from the account at each change), exercises with action '1' and
// abandons with action '2', the latter only from the option's expiry date on.
// The self-close dialog offsets the option position (flag '1') or the futures
// position an exercise gives (flag '3'). UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TradeUI/DlgTrade/DlgOptionExerciseSelfCloseBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXQuotation/CodeInfo.h"

class DlgOptionExercisePrivate : public DlgOptionExerciseSelfCloseBase,
                                 public std::enable_shared_from_this<DlgOptionExercisePrivate> {
public:
    static constexpr char kActionExercise = '1', kActionAbandon = '2';
    static constexpr char kOffsetToday = '3', kOffsetYesterday = '4', kOffsetClose = '1';
    static constexpr const wchar_t* kNoOption = L"没有找到期权信息";
    static constexpr const wchar_t* kNoTradingDay = L"交易日未知，无法放弃行权";
    static constexpr const wchar_t* kNoExpiry = L"{}为{}期权，没有到期日，无法放弃行权";
    static constexpr const wchar_t* kOverAvailable = L"数量超过可行权数：{}";

    DlgOptionExercisePrivate();
    ~DlgOptionExercisePrivate() override;

    // Takes the position: title, volume, radios and the abandon button's caption.
    void open(const LocalPosInfo& pos);

    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    void onExercise();
    void onAbandon();

    VXButtonView& todayButton() { return m_today; }
    VXButtonView& yesterdayButton() { return m_yesterday; }
    bool isTodayChosen() const { return m_radios.selected() == &m_today; }
    VXCheckBoxView& autoCloseBox() { return m_autoClose; }
    VXButtonView& exerciseButton() { return m_exercise; }
    VXButtonView& abandonButton() { return m_abandon; }
    const std::wstring& abandonCaption() const { return m_abandon.text(); }
    const std::wstring& availableText() const { return m_available.getText(); }

private:
    // The volume edit and "可行权数：{}" at an available volume.
    void showAvailable(int32_t volume);
    // "今仓" or "昨仓" chosen: that available volume read again.
    void onRadio(bool today);
    // The chosen side's available volume of the position now.
    int32_t availableOf(const LocalPosInfo& pos) const;
    char offsetFlag() const;
    // The instrument by trade code; none after an error box.
    CodeInfoPtr optionInfo();
    // The volume, the account, the position holding that volume and the
    // option's record a request needs; none after the box that says which is
    // missing or short.
    std::optional<int32_t> checkRequest(CodeInfoPtr& info);
    // "实值", "虚值", "平值" or empty.
    static const wchar_t* moneyText(const CodeInfo& info);
    void send(char action, int32_t volume);

    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_available{this};
    VXLabelContentConstT<L"今昨"> m_dayLabel{this};
    VXRadioGroup m_radios;
    VXButtonConstT<L"今仓", VXButtonRadioCircleView> m_today{this, this, &m_radios};
    VXButtonConstT<L"昨仓", VXButtonRadioCircleView> m_yesterday{this, this, &m_radios};
    VXButtonConstT<L"行权后期货自对冲", VXCheckBoxView> m_autoClose{this, this};
    VXButtonConstT<L"行权", ButtonBorderRadiusView> m_exercise{this, this};
    VXButtonText<ButtonBorderRadiusView> m_abandon{this, this};
};

class DlgOptionSelfClosePrivate : public DlgOptionExerciseSelfCloseBase,
                                  public std::enable_shared_from_this<DlgOptionSelfClosePrivate> {
public:
    static constexpr char kFlagOption = '1', kFlagFutures = '3';
    static constexpr int32_t kRadioWidth = 98, kApplyWidth = 198;
    static constexpr const wchar_t* kOverAvailable = L"数量超过可对冲数：{}";

    DlgOptionSelfClosePrivate();
    ~DlgOptionSelfClosePrivate() override;

    // Takes the position: title and its total available volume.
    void open(const LocalPosInfo& pos);

    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    void onApply();

    VXButtonView& optionButton() { return m_option; }
    VXButtonView& futuresButton() { return m_futures; }
    VXButtonView& applyButton() { return m_apply; }

private:
    VXRadioGroup m_radios;
    VXButtonConstT<L"期权自对冲", VXButtonRadioCircleView> m_option{this, this, &m_radios};
    VXButtonConstT<L"期货自对冲", VXButtonRadioCircleView> m_futures{this, this, &m_radios};
    VXButtonConstT<L"申请", ButtonBorderRadiusView> m_apply{this, this};
};
