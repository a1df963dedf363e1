/*
 * Shows an account's report, produced by a local helper program, in a web view under a band with
 * two dates. startHelper makes sure the program runs and opens the window; the query button then
 * asks for the account's token, requestReport posts token and dates to the program from a worker
 * thread, and showAnswer loads the reply. The asynchronous steps come back to the UI thread as
 * posted tasks and go on only while m_life, owned by the window object, can still be locked. The
 * program ends when the window is destroyed.
 */
#include "TradeUI/WebView/DlgWebAmsData.h"

#include <cstring>
#include <thread>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fmt/format.h>

#include "Halvane/Configure/Configs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/TradeAccountRequests.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXApp.h"
#include "VXUtility/OS/LoopbackHttp.h"

namespace {

// Writes JSON strings checking that the text is UTF-8: a byte outside it
// would make the whole body invalid JSON.
using CheckedWriter = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                        rapidjson::CrtAllocator, rapidjson::kWriteValidateEncodingFlag>;

// A JSON string of the text: quotes, backslashes and control characters
// escaped, so that no value can end its member or start another; false for a
// text that is not UTF-8.
bool jsonString(CheckedWriter& w, const std::string& text) {
    return w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

std::wstring amsBaseUrl(uint16_t port) { return fmt::format(L"http://127.0.0.1:{}/", port); }

// Quotes are left as they are, which suits text between tags but not text within an attribute.
std::wstring amsEscapeHtml(const std::string& text) {
    std::wstring out;
    for (wchar_t c : to_wideFromUtf8(text)) {
        if (c == L'<') out += L"&lt;";
        else if (c == L'>') out += L"&gt;";
        else if (c == L'&') out += L"&amp;";
        else out += c;
    }
    return out;
}

}  // namespace

DlgWebAmsData::DlgWebAmsData()
    : VXWnd(Configs::getInstance().titleLinkName.empty() ? std::wstring(Configs::kDefaultTitleLinkName)
                                                          : Configs::getInstance().titleLinkName,
            VXWndStyle::Framed, nullptr) {
    setRoot(&m_band);
    m_band.addChild(&m_web);
}

DlgWebAmsData::~DlgWebAmsData() {
    // Comes first, so that tasks still queued find the object gone, whatever the steps below set
    // off.
    m_life.reset();
    destroyWnd();
    // m_band is a member and dies with this object, so the window has to let go of it as its root
    // before that.
    if (getRoot() == &m_band) onUIBaseRemoved(&m_band);
    m_program.stop();
}

void DlgWebAmsData::startHelper(const std::shared_ptr<AccountBase>& account, VXWnd* parent) {
    // 1: a program that ended by itself is started again, on a new port.
    m_program.reap();
    // 2: argv {path, "--httpport=N"} in the folder "ams-data": nothing is cut or re-parsed.
    if (!m_program.running() && !m_program.start(AmsDataProgram::baseFolder())) {
        showError(parent, kStartFailed);
        return;
    }
    // 3
    m_account = account;
    createDefault(parent);
}

void DlgWebAmsData::onButtonClicked(VXButtonView* button) {
    if (button != &m_band.queryButton()) return;
    if (!m_account) {
        VX_ASSERT_FAIL();
        showError(this, kNoAccount);
        return;
    }
    // Weak on purpose: a strong pointer held by a pending request would keep the check passing
    // after the object is gone.
    std::weak_ptr<char> life = m_life;
    auto callback = [this, life](CTP_677::CThostFtdcCFMMCTradingAccountTokenField* token, bool timedOut) {
        VXAppBase* app = VXAppBase::getApp();
        if (!app || life.expired()) return;
        if (!token || timedOut) {
            app->uiThread().post([this, life] {
                if (life.lock() && getHWND()) showError(this, kTokenFailed);
            });
            return;
        }
        // The token is copied because the task may run after the callback has returned, when the
        // pointer need not hold any more. The lambda is mutable so that it can wipe its copy,
        // whether the copy was used or not.
        app->uiThread().post([this, life, copy = *token]() mutable {
            if (life.lock()) requestReport(copy);
            explicit_bzero(copy.Token, sizeof copy.Token);
        });
    };
    if (!m_account->addRequest<ReqQueryCFMMCTradingAccountTokenRequest>(std::move(callback)))
        VXLOG_WARN("account report of {}: the token request was not queued", m_account->getUserId());
}

void DlgWebAmsData::requestReport(const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token) {
    // A token that comes after the window closed asks for nothing.
    if (!getHWND()) return;
    const uint16_t port = m_program.port();
    m_url = reportUrl(port);
    // The dates are read now, not at the click, so an edit made while the token was on its way
    // counts.
    std::optional<std::string> checked = reportBody(DateRangeView::dateValue(m_band.beginDate()),
                                                    DateRangeView::dateValue(m_band.endDate()), token);
    if (!checked) {
        m_web.setContent(std::make_shared<const std::wstring>(
                             L"<html><body><p>期货公司返回的账户令牌含有无效字符，无法查询报告</p></body></html>"),
                         amsBaseUrl(port));
        return;
    }
    std::string body = std::move(*checked);
    VXLOG_INFO("account report of {}: asked on port {}", std::string(records::text(token.AccountID)), port);
    // The exchange runs beside the UI thread; its answer comes back as a task
    // that finds the window only while it lives.
    std::weak_ptr<char> life = m_life;
    const auto timeout = TimingProfile::getInstance().amsDataPostTimeout;
    // The thread gets what it needs by value. It only hands this on to the task and does not use
    // it here, because the window may be destroyed while the post is running; being detached, the
    // thread does not hold that up.
    std::thread([this, life, port, body = std::move(body), timeout]() mutable {
        vxnet::HttpPostResult r = vxnet::postLoopback(port, kReportPath, kContentType, body, timeout);
        // explicit_bzero, unlike memset, is not optimised away although body is not read again.
        explicit_bzero(body.data(), body.size());
        VXAppBase* app = VXAppBase::getApp();
        if (!app || life.expired()) return;
        const bool ok = r.answer.has_value();
        const int status = ok ? r.answer->status : 0;
        std::string text = ok ? std::move(r.answer->body) : std::move(r.error);
        app->uiThread().post([this, life, port, ok, status, text = std::move(text)]() mutable {
            if (life.lock()) showAnswer(port, ok, status, std::move(text));
        });
    }).detach();
}

void DlgWebAmsData::showAnswer(uint16_t port, bool ok, int status, std::string body) {
    // body has two meanings: the reason of the failure when ok is false, the program's reply
    // otherwise. The reason is plain text and gets escaped; the reply is taken as HTML and loaded
    // as it came.
    if (!ok) {
        VXLOG_WARN("account report: no answer from the program on port {}: {}", port, body);
        m_web.setContent(std::make_shared<const std::wstring>(L"<html><body><p>报告程序没有应答：" +
                                                               amsEscapeHtml(body) + L"</p></body></html>"),
                         amsBaseUrl(port));
        return;
    }
    // A reply with another status is only logged; its page is still shown, as it may tell the user
    // what went wrong.
    if (status != 200) VXLOG_WARN("account report: the program answered {}", status);
    m_web.setContent(std::make_shared<const std::wstring>(to_wideFromUtf8(body)), amsBaseUrl(port));
}

std::optional<std::string> DlgWebAmsData::reportBody(int32_t beginDate, int32_t endDate,
                                                     const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token) {
    rapidjson::StringBuffer buffer;
    CheckedWriter w(buffer);
    const std::string texts[] = {std::string(records::text(token.AccountID)), std::string(records::text(token.ParticipantID)),
                                 std::to_string(token.KeyID), std::string(records::text(token.Token))};
    std::string strings[4];
    for (size_t i = 0; i < 4; ++i) {
        buffer.Clear();
        // A writer takes one root value. Clear and Reset give each text a fresh one, so strings[i]
        // becomes a complete JSON string with its own quotes.
        w.Reset(buffer);
        if (!jsonString(w, texts[i])) {
            VXLOG_WARN("account report: the token's field {} is not UTF-8; nothing is asked", i);
            explicit_bzero(const_cast<char*>(buffer.GetString()), buffer.GetSize());
            buffer.Clear();
            return std::nullopt;
        }
        strings[i].assign(buffer.GetString(), buffer.GetSize());
    }
    // Doubled braces print as one, and the four texts bring their quotes along: an account a"b
    // goes in as "a\"b" and a key id 7 as "7", while the dates are bare numbers.
    std::string out = fmt::format(R"({{"beginDate":{}, "endDate":{}, "account":{}, "comID":{}, "keyid":{}, "pwd":{}}})",
                                  beginDate, endDate, strings[0], strings[1], strings[2], strings[3]);
    explicit_bzero(strings[3].data(), strings[3].size());
    buffer.Clear();
    return out;
}

std::wstring DlgWebAmsData::reportUrl(uint16_t port) {
    return fmt::format(L"http://127.0.0.1:{}{}", port, to_wide(kReportPath));
}

SIZE DlgWebAmsData::getInitSize() {
    return SIZE{static_cast<int32_t>(988 * getScaleX()), static_cast<int32_t>(888 * getScaleY())};
}

void DlgWebAmsData::onSize(const RECT& client) {
    VXWnd::onSize(client);
    layoutWeb();
}

void DlgWebAmsData::onCreated() {
    VXWnd::onCreated();
    layoutWeb();
}

void DlgWebAmsData::layoutWeb() {
    if (!getHWND()) return;
    RECT client{};
    UIPlatform::get().getClientRect(getHWND(), &client);
    // m_web is a child of m_band but lies below it: at scale 1.5 the band takes 46 × 1.5 = 69
    // pixels and the page fills the rest.
    const int band = static_cast<int>(DateRangeView::kHeight * getScaleY());
    m_band.setRect(RECT{client.left, client.top, client.right, client.top + band});
    m_web.setRect(RECT{client.left, client.top + band, client.right, client.bottom});
}

void DlgWebAmsData::onDestroy() {
    // The program lives with its window: ended and reaped, no zombie left.
    m_program.stop();
    VXWnd::onDestroy();
}
