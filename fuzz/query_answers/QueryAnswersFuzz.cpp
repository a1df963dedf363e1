// The trader library's answers to an account's money, rate, max-volume and
// notice queries, and its pushed trading notices, as the account reads them.
// The input is a run of answers, each one kind byte followed by the record's
// bytes (arbitrary: char arrays without their end, NaN, huge or negative
// numbers, any flags): kind % 9 picks 0 money, 1 margin rate, 2 commission
// rate, 3 option trade cost, 4 option commission rate, 5 max order volume,
// 6 pushed trading notice, 7 broker notice piece, 8 trading notice piece;
// kind bit 7 adds an error record after the answer record.
// Promises checked: money fields are numbers or absent, never NaN, and every
// report cell of them can be made; the trading day is 0 or a yyyymmdd; a rate
// the cache holds has only non-negative finite rates or absent ones and is
// filed under the answer's own instrument; a margin is never NaN; the
// max-volume answer is handed on whole; a notice has at most one character
// per byte of its fields.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/MoneyInfo.h"
#include "Trade/VXTrade/SettlementNoticeHook.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "VXQuotation/CodeInfos.h"
#include "fuzz/support/BooksAccount.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;
using vxfuzz::take;

namespace {

class NoticeCatcher : public SettlementNoticeHook {
public:
    void onNotice(const std::shared_ptr<AccountBase>&, std::shared_ptr<const std::wstring> text) override {
        texts.push_back(text ? *text : std::wstring());
    }
    void onSettlementConfirmed(const std::shared_ptr<AccountBase>&, bool) override {}
    std::vector<std::wstring> texts;
};

struct Setting {
    std::shared_ptr<Account> account = vxfuzz::makeBooksAccount(false);
    std::shared_ptr<NoticeCatcher> notices = std::make_shared<NoticeCatcher>();
    Setting() { SettlementNoticeHook::set(notices); }
};

Setting& setting() {
    static Setting s;
    return s;
}

template <size_t N>
CodeKey keyOf(const char (&id)[N]) {
    return CodeInfos::getInstance().getTradeCodeKey(std::string_view(id, strnlen(id, N)));
}

bool rateOk(double r) { return r == INVALID_VALUE || (std::isfinite(r) && r >= 0); }

void checkMoney(const MoneyInfo& money) {
    for (int f = 0; f < MoneyInfo::kFieldCount; ++f) {
        const double v = money.get(static_cast<MoneyInfo::Field>(f));
        require(!std::isnan(v), "no money field is NaN");
    }
    for (int f = 0; f <= MoneyInfo::kAvailable; ++f) {
        const double v = money.get(static_cast<MoneyInfo::Field>(f));
        require(isValidNumber(v) || v == INVALID_VALUE, "a broker amount is a number or absent");
    }
    const int32_t day = money.getTradingDay();
    require(day >= 0 && day <= 99991231, "the trading day is 0 or a yyyymmdd number");
    for (int id : {75, 93, 95, 97, 98, 99, 101, 103, 104, 141, 152, 182, 285, 345, 453, 468, 699, 700, 8122})
        for (bool reciprocal : {false, true}) (void)money.getValue(id, reciprocal);
}

void checkMargin(const MarginRatePtr& rate) {
    if (!rate) return;
    if (auto* common = dynamic_cast<const CommonMarginRateInfo*>(rate.get())) {
        for (double r : {common->longByMoney, common->longByVolume, common->shortByMoney, common->shortByVolume})
            require(rateOk(r), "a cached margin rate is non-negative and finite, or absent");
    }
    if (auto* option = dynamic_cast<const OptMarginRateInfo*>(rate.get()))
        require(rateOk(option->fixedMargin), "a cached fixed margin is non-negative and finite, or absent");
    for (char direction : {'0', '1'}) {
        const std::optional<double> margin = rate->getMargin(3500.0, 2, direction);
        require(!margin || !std::isnan(*margin), "a margin is never NaN");
    }
}

void checkCommission(const CommissionRatePtr& rate) {
    if (!rate) return;
    for (double r : {rate->openByMoney, rate->closeByMoney, rate->closeTodayByMoney, rate->openByVolume,
                     rate->closeByVolume, rate->closeTodayByVolume})
        require(rateOk(r), "a cached commission rate is non-negative and finite, or absent");
}

void checkNotice(const std::wstring& text, size_t bytes) {
    require(text.size() <= bytes, "a notice has at most one character per byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setting& s = setting();
    Account& acc = *s.account;
    acc.rateCaches().clear();
    acc.moneyInfo().reset();
    s.notices->texts.clear();
    ReqQryNoticeRequest brokerNotice;
    ReqQryTradingNoticeRequest tradingNotice;
    size_t brokerNoticeBytes = 0, tradingNoticeBytes = 0;
    std::vector<CTP_677::CThostFtdcQryMaxOrderVolumeField> maxVolumes;

    while (size > 0) {
        const uint8_t kind = *data++;
        --size;
        const bool withError = (kind & 0x80) != 0;
        auto errorOf = [&](CThostFtdcRspInfoField& info) -> CThostFtdcRspInfoField* {
            if (!withError) return nullptr;
            info = take<CThostFtdcRspInfoField>(data, size);
            return &info;
        };
        CThostFtdcRspInfoField info{};
        switch (kind % 9) {
        case 0: {
            auto rec = take<CTP_677::CThostFtdcTradingAccountField>(data, size);
            acc.OnRspQryTradingAccount(&rec, errorOf(info), 0, true);
            checkMoney(acc.moneyInfo());
            break;
        }
        case 1: {
            auto rec = take<CTP_677::CThostFtdcInstrumentMarginRateField>(data, size);
            const CodeKey key = keyOf(rec.InstrumentID);
            const char hedge = rec.HedgeFlag;
            acc.OnRspQryInstrumentMarginRate(&rec, errorOf(info), 0, true);
            const MarginRatePtr rate = acc.rateCaches().findMarginRate(key, hedge);
            if (rate) require(rate->codeKey == key && rate->hedgeFlag == hedge, "a margin rate is filed as answered");
            checkMargin(rate);
            break;
        }
        case 2: {
            auto rec = take<CTP_677::CThostFtdcInstrumentCommissionRateField>(data, size);
            const CodeKey key = keyOf(rec.InstrumentID);
            acc.OnRspQryInstrumentCommissionRate(&rec, errorOf(info), 0, true);
            const CommissionRatePtr rate = acc.rateCaches().findCommissionRate(key);
            if (rate) {
                const CodeInfoPtr info = key.getCodeInfo();
                require(rate->codeKey == key || (info && info->productKey == rate->codeKey),
                        "a commission rate is filed under its instrument or product");
            }
            checkCommission(rate);
            break;
        }
        case 3: {
            auto rec = take<CTP_677::CThostFtdcOptionInstrTradeCostField>(data, size);
            const CodeKey key = keyOf(rec.InstrumentID);
            const char hedge = rec.HedgeFlag;
            acc.OnRspQryOptionInstrTradeCost(&rec, errorOf(info), 0, true);
            checkMargin(acc.rateCaches().findMarginRate(key, hedge));
            break;
        }
        case 4: {
            auto rec = take<CTP_677::CThostFtdcOptionInstrCommRateField>(data, size);
            const CodeKey key = keyOf(rec.InstrumentID);
            acc.OnRspQryOptionInstrCommRate(&rec, errorOf(info), 0, true);
            checkCommission(acc.rateCaches().findCommissionRate(key));
            break;
        }
        case 5: {
            auto rec = take<CTP_677::CThostFtdcQryMaxOrderVolumeField>(data, size);
            CThostFtdcRspInfoField* error = errorOf(info);
            const auto sent = rec;
            acc.OnRspQryMaxOrderVolume(&rec, error, 0, true);
            if (!error || error->ErrorID == 0) maxVolumes.push_back(sent);
            break;
        }
        case 6: {
            auto rec = take<CTP_677::CThostFtdcTradingNoticeInfoField>(data, size);
            const size_t before = s.notices->texts.size();
            acc.OnRtnTradingNotice(&rec);
            require(s.notices->texts.size() <= before + 1, "one notice at most per record");
            for (size_t i = before; i < s.notices->texts.size(); ++i)
                checkNotice(s.notices->texts[i], sizeof rec.FieldContent);
            break;
        }
        case 7: {
            auto rec = take<CTP_677::CThostFtdcNoticeField>(data, size);
            brokerNotice.onRspData(&rec, errorOf(info), false);
            brokerNoticeBytes += sizeof rec.Content;
            break;
        }
        default: {
            auto rec = take<CTP_677::CThostFtdcTradingNoticeField>(data, size);
            tradingNotice.onRspData(&rec, errorOf(info), false);
            tradingNoticeBytes += sizeof rec.FieldContent;
            break;
        }
        }
    }
    // The joined pieces, as the binding hands them on after the last answer.
    checkNotice(from_gbk(brokerNotice.text()), brokerNoticeBytes);
    checkNotice(from_gbk(tradingNotice.text()), tradingNoticeBytes);

    // Every answer event went to the hub; the max-volume ones carry their record whole.
    size_t handed = 0;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) {
        if (d.id != kMsgMaxOrderVolume) continue;
        const auto* answer = static_cast<const MaxOrderVolumeInfo*>(d.payload.get());
        require(answer && handed < maxVolumes.size(), "a max-volume event per answer");
        require(std::memcmp(&answer->rec, &maxVolumes[handed], sizeof answer->rec) == 0,
                "the max-volume answer is handed on whole");
        require(answer->key == keyOf(maxVolumes[handed].InstrumentID), "its key is its instrument's");
        ++handed;
    }
    require(handed == maxVolumes.size(), "each max-volume answer is handed on");
    return 0;
}
