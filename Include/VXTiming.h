#pragma once
// One timing profile for every time constant of the program (timer periods,
// time-outs, retry pauses). The defaults are the program's real values; tests
// shorten them through getInstance() before starting the code under test.

#include <chrono>

struct TimingProfile {
    using ms = std::chrono::milliseconds;

    // Add one member per constant, named for its use, with its real default.
    ms logFlushPeriod{5000};
    ms assertRecordPeriod{1000};  // one call site writes at most one "assert" record this often, with a count
    ms uiDoubleClickTime{500};  // longest pause between the two presses of a double-click
    ms quoteReconnectPause{30000};  // between reconnect attempts of a quote/update socket
    ms quoteConnectTimeout{1000};  // one connect attempt of a quote connection (and its proxy handshake wait)
    ms quoteRequestTimeout{30000};  // a pending quote request without an answer fails ("超时")
    ms quoteKeepAlivePeriod{30000};  // keep-alive check of a quote connection
    ms quoteNameTableSettle{10000};  // after the last single name table arrives, the catalogue is told
    ms quoteGlobalParamTimeout{5000};  // a global-parameter request without an answer is dropped
    ms quoteOptInfoTimeout{5000};  // an option-information request without an answer lets its market be asked again
    ms quoteDynDataGuard{5000};  // an instrument's snapshot is not asked for again within this, unless it came
    ms codesDbBusyTimeout{5000};  // SQLite busy time-out of the contract store "codes.db"

    ms tradeConnectWatchdog{5000};  // a trader connection attempt without a front answer is given up
    ms tradeReconnectPause{5000};  // a trader binding connects again this long after a failure or drop
    ms tradeRequestTimeout{10000};  // a queued trader request without any activity is timed out
    ms tradeResendPause{500};  // a request refused by the library's flow control is sent again after this
    ms tradeCodesWatchdog{60000};  // trade-front instrument download: a failed or silent download is restarted
    ms tradeCodesSilence{5000};  // a download without an answer this long counts as silent
    ms tradeCodesBusyTimeout{5000};  // SQLite busy time-out of "database.db"
    ms orderLogWriteDelay{5000};  // an account's order log reaches its file at most this long after a record
    ms finalOrderTimeout{3000};  // a sent order without its first report is reported timed out (it keeps waiting)
    ms finalCancelTimeout{3000};  // a cancel of a final order without its cancellation report is reported timed out
    ms groupMoneyPeriod{500};  // a group that is the default selection asks its members for money this often
    ms groupMaxVolumeExpiry{10000};  // a group's max-volume question still waiting for members is completed
    ms changeVolumeTimeout{3000};  // a volume change whose cancellation is not reported is dropped
    ms syncCancelTimeout{10000};  // a synchronous cancel without report or refusal fails its waiting callback
    ms splitPause{500};  // between the parts of order entry's automatic split (and of a split that lost its rule)

    ms simCtpTraderReconnectPause{3000};  // simulated CTP trader library: between connect attempts
    ms simCtpScriptAckTimeout{5000};  // simulated trade front: longest wait for clients to take a script

    ms proxyReplyTimeout{10000};  // longest wait for each proxy handshake reply
    ms ctpPingConnectTimeout{10000};  // one front latency probe: TCP connect (and proxy handshake)
    ms ctpPingPassTimeout{30000};  // a front probe pass ends for its owner after this
    ms ctpMdConnectTimeout{30000};  // a market-data front that has not logged the client in is left
    ms ctpMdSubscribeResend{1000};  // unconfirmed market-data subscriptions are sent again after this
    ms ctpMdPingWait{30000};  // a market-data front probe waits this long for the front to connect
    ms ctpMdPingRetryPause{1000};  // while no market-data front answers, the next probe pass after this
    ms simCtpMdReconnectPause{3000};  // simulated CTP market-data library: between connect attempts
    ms tradeServerWaitRetryPause{5000};  // unsatisfied live-address waiters are retried after this
    ms crashLogWatchdog{2000};  // a crashed process gives its last log record this long, then ends

    ms updateCheckPeriod{3600000};  // the next update check after a finished one
    ms updateRetryDelay{5000};  // the next update check after a time-out or a close by the server
    ms updateConnectRetryPause{10000};  // between connect attempts of an update check
    ms updateConnectTimeout{5000};  // one connect attempt to an update server
    ms updateHeartbeatPeriod{5000};  // heartbeat of an update connection
    ms updateSaveDelay{5000};  // the state file is written at most this often during a download
    ms pipeRetryPause{5000};  // an instance that got neither pipe role tries again after this

    ms localDataSavePeriod{30000};  // write-behind save of "local.db"
    ms localDataBusyTimeout{5000};  // SQLite busy time-out of "local.db"
    ms popErrorAutoClose{5000};  // the error pop-up closes itself after this unless clicked
    ms keyboardTipRefocus{200};  // keyboard mode: the main tip takes the focus back this long after losing it
    ms keyboardTipRetry{1000};  // keyboard mode: the main tip tries again when it could not take the focus

    ms linkReceiveTimeout{10000};  // the sibling link waits this long for a datagram, then announces itself again
    ms linkSilence{10000};  // an accepted sibling link silent for longer than this is no longer accepted

    ms timeTriggerTick{1000};  // period of the time triggers' tick while a trigger waits
    ms audioPlayLimit{60000};  // a sound whose end the sound device never reports is cut off after this

    ms amsDataStartWait{3000};  // a started account-report program that does not listen yet is shown anyway
    ms amsDataStopWait{1000};  // the account-report program gets this long after SIGTERM, then SIGKILL
    ms amsDataPostTimeout{30000};  // the account-report request's whole exchange with the program

    static TimingProfile& getInstance() {
        static TimingProfile profile;
        return profile;
    }
};
