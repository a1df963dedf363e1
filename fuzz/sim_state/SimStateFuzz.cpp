// The simulated broker's day state file, read back at its start: a state
// that loads must go on trading (a crossing order meets what it brought back)
// and write a state that loads again.

#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "tools/sim/ctp_trader/SimBroker.h"

namespace {

simctp::SimAccount funded(const char* investor) {
    simctp::SimAccount a;
    a.brokerId = "9999";
    a.investorId = investor;
    a.password = "secret";
    a.money.preBalance = 1000000;
    return a;
}

void dayOf(simctp::SimBroker& broker) {
    broker.setTradingDay("20240612");
    broker.addAccount(funded("u1"));
    broker.addAccount(funded("u2"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    simctp::SimBroker broker;
    dayOf(broker);
    const std::string path = vxfuzz::writeTempFile("Accounts.state.json", data, size);
    if (!broker.useStateFile(path).isOk()) return 0;
    // A sell and a buy of u2 that cross whatever rests at a sane price.
    simctp::SimSession s;
    s.loggedIn = true;
    s.brokerId = "9999";
    s.userId = "u2";
    s.sessionId = broker.newSessionId();
    for (const char direction : {THOST_FTDC_D_Sell, THOST_FTDC_D_Buy}) {
        CTP_677::CThostFtdcInputOrderField in{};
        std::strcpy(in.BrokerID, "9999");
        std::strcpy(in.InstrumentID, "rb2410");
        in.Direction = direction;
        in.CombOffsetFlag[0] = THOST_FTDC_OF_Open;
        in.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
        in.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
        in.LimitPrice = 3500;
        in.VolumeTotalOriginal = 1;
        in.TimeCondition = THOST_FTDC_TC_IOC;
        in.VolumeCondition = THOST_FTDC_VC_AV;
        in.MinVolume = 1;
        broker.answer(s, "ReqOrderInsert", 1, std::string(reinterpret_cast<const char*>(&in), sizeof in), false);
    }
    // Empty only when a figure overflowed (JSON has no infinity): nothing is written then.
    const std::string written = broker.stateText();
    if (written.empty()) return 0;
    simctp::SimBroker next;
    dayOf(next);
    const vxsim::SimStatus again = next.loadState(written);
    vxfuzz::require(again.isOk(), ("a written state loads: " + again.why()).c_str());
    return 0;
}
