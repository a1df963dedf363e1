#pragma once
// The log panels: the log (2015), the trade log (2008), the error log (2007)
// and the debug log (3001). One grid over the user-visible records of Logs,
// newest first, in the columns of the "ReportLog" field list; they differ in
// the list they read and the events that make them read it again. No panel
// filters its list: error records show in red in every panel. A panel holds no
// records, only the row count it last read; it hears events only while shown
// and reads its list again whenever it is shown. UI thread only.

#include <cstdint>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"

// The two record lists of Logs.
struct LogsOrdinaryList {
    static Logs::LogFile& list() { return Logs::getInstance().ordinary(); }
};
struct LogsDebugList {
    static Logs::LogFile& list() { return Logs::getInstance().debug(); }
};

// The columns: the configured "ReportLog" list, else time, account, type and text.
struct LogFields {
    static constexpr const char* kKey = FK_Log::kKey;
    static constexpr const char* kList = "时间,203,180,1|账号,8000,100,1|类型,8007,140,1|内容,8008,600,1|";
};

using DlgLogGrid = DlgReportBase<VXGridViewTextT<VXHeaderFieldsLoaderT<
    VXHeaderCtrlDataT<VXListViewHover<VXGridViewHeader>, HeaderData>, LogFields>>>;

class DlgLogGridBase : public DlgLogGrid {
public:
    static constexpr int32_t kWidth = 1088, kHeight = 688;  // 96-DPI units

    DlgLogGridBase();

    // The list's length now, and a repaint.
    void reRead();
    int32_t getRowCount() override { return m_rows; }
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onVisibleChanged(bool shown) override;

protected:
    virtual Logs::LogFile& records() = 0;
    // What the panel does with an event of the hub.
    void onLogMsg(uint32_t id, bool ownId);

private:
    int32_t m_rows = 0;
    Logs::LogMsgPtr m_drawn;  // the record of the cell being drawn
};

// Every panel reads its list again when the selected account changes or a new
// trading day starts, and repaints on kMsgRecount.
template <class Source, int TypeID, uint32_t... Ids>
class DlgLogBase : public VXUIBaseWndMsg<DlgLogGridBase, Ids..., kMsgSelAccChanged, kMsgNewTradingDay, kMsgRecount> {
public:
    static constexpr int kTypeID = TypeID;

    DlgLogBase() { this->reRead(); }

    int getTypeID() const override { return TypeID; }
    void onUserWndMsg(uint32_t id, const void*) override { this->onLogMsg(id, ((id == Ids) || ...)); }

protected:
    Logs::LogFile& records() override { return Source::list(); }
};

class DlgLogs : public DlgLogBase<LogsOrdinaryList, 2015, kMsgTradeLogRecord, kMsgErrorRecord, kMsgLogRecord> {};
class DlgLogOrders : public DlgLogBase<LogsOrdinaryList, 2008, kMsgTradeLogRecord> {};
class DlgLogError : public DlgLogBase<LogsOrdinaryList, 2007, kMsgErrorRecord> {};
class DlgLogDebug : public DlgLogBase<LogsDebugList, 3001, kMsgDebugRecord> {};
