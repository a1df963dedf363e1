#include "Trade/VXTrade/Account/AccountBase.h"

#include <limits>
#include <mutex>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "VXUtility/Json/Json.h"

namespace {

constexpr size_t kMaxUserId = 15;
constexpr size_t kMaxPin = 40;

// An element that is not a non-negative 32-bit integer keeps the value.
void readUInt32(const JValue& v, uint32_t& out) {
    if (v.isUInt() && v.toUInt() <= std::numeric_limits<uint32_t>::max()) out = static_cast<uint32_t>(v.toUInt());
}

// Any JSON number (2 as well as 2.0); anything else keeps the value.
void readNumber(const JValue& v, double& out) {
    if (v.isReal()) out = v.toDouble(out);
    else if (v.isUInt()) out = static_cast<double>(v.toUInt());
    else if (v.isSInt()) out = v.toInt();
}

}  // namespace

AccountBase::AccountBase(uint32_t id) : AccAndGroupBase(id), TradeBase(this) {}

AccountBase::AccountBase(uint32_t id, const char* userId, std::wstring_view nickName, const char* password)
    : AccAndGroupBase(id), TradeBase(this, userId, password, {}) {
    m_nickName = nickName;
    updateShowName();
}

AccountBase::AccountBase(uint32_t id, const char* userId, const char* password, std::string_view nickNameUtf8,
                         std::string_view tradeServerNameUtf8, bool disabled, double multiple, double scale)
    : AccAndGroupBase(id), TradeBase(this, userId, password, {}) {
    bindServer(tradeServerNameUtf8);
    m_nickName = to_wideFromUtf8(nickNameUtf8);
    m_disabled = disabled;
    m_multiple = multiple;
    m_scale = scale;
    updateShowName();
}

AccountBase::~AccountBase() {
    VX_ASSERT(!isLogined());
}

std::wstring AccountBase::getShowName() const {
    std::shared_lock lock(m_lock);
    return m_showName;
}

std::wstring AccountBase::getShowNameInitials() const {
    std::shared_lock lock(m_lock);
    return m_showNameInitials;
}

std::wstring AccountBase::getNickName() const {
    std::shared_lock lock(m_lock);
    return m_nickName;
}

void AccountBase::_setUserID(std::wstring_view userId) {
    std::string narrow = to_narrowString(userId);
    if (narrow.size() > kMaxUserId) narrow.resize(kMaxUserId);
    VX_ASSERT(narrow != getUserId());
    setUserId(narrow.c_str());
    updateShowName();
}

void AccountBase::_setPin(std::wstring_view pin) {
    if (!pin.empty()) {
        std::string narrow = to_narrowString(pin);
        if (narrow.size() > kMaxPin) narrow.resize(kMaxPin);
        setPin(narrow.c_str());
        explicit_bzero(narrow.data(), narrow.size());
    } else {
        // No PIN of its own: the certificate takes the password.
        std::unique_lock pwd(passwordLock());
        const_cast<SecretChars<41>&>(pinUnsafe()) = passwordUnsafe();
    }
    std::shared_lock pwd(passwordLock());
    VX_ASSERT(!pinUnsafe().empty());
}

void AccountBase::setNickName(std::string_view utf8) {
    {
        std::unique_lock lock(m_lock);
        m_nickName = to_wideFromUtf8(utf8);
    }
    updateShowName();
}

void AccountBase::updateShowName() {
    const char* userId = getUserId();
    VX_ASSERT(userId[0] != 0);
    std::unique_lock lock(m_lock);
    m_showName = to_wide(userId);
    if (!m_nickName.empty()) m_showName += L"(" + m_nickName + L")";
    m_showNameInitials = pinyinInitialsString(m_showName);
}

void AccountBase::disable() {
    if (m_disabled.exchange(true)) return;
    Logs::getInstance().ordinary().add(false, kLogTypeDisable, logSource(), kDisableText);
    CompanyMsgCenter::getInstance()._post(kEventLogRecord);
    setStarted(false);
    serverLink().releaseAddr();
    releaseApi();
    stopReconnectTimer();
}

std::shared_ptr<AccGroup> AccountBase::getGroup() const {
    std::shared_lock lock(m_lock);
    return m_group.lock();
}

void AccountBase::setGroup(const std::shared_ptr<AccGroup>& group) {
    std::unique_lock lock(m_lock);
    m_group = group;
}

void AccountBase::setErrorText(const std::wstring& text) {
    {
        std::unique_lock lock(m_lock);
        m_errorText = text;
    }
    onLoginError(0, text);
}

std::wstring AccountBase::getErrorText() const {
    std::shared_lock lock(m_lock);
    return m_errorText;
}

void AccountBase::bindServer(std::string_view nameUtf8) {
    auto& servers = TradeServers::getInstance();
    TradeServerInfoPtr server = nameUtf8.empty() ? nullptr : servers.findByName(to_wideFromUtf8(nameUtf8));
    setServer(server ? server : servers.getDefTradeServerInfo());
}

void AccountBase::save(JObjMut& obj) const {
    obj.addUInt("r", getID());
    obj.addStr("b", getUserId());
    JArrMut acc2 = obj.addArr("acc2");
    acc2.addUInt(getID());
    acc2.addBool(isDisabled());
    acc2.addDouble(getMultiple());
    acc2.addDouble(getScale());
    obj.add("acc4", getNickName());
    {
        std::shared_lock pwd(passwordLock());
        SecretChars<41>::Plain plain(passwordUnsafe());
        obj.addStr("pwd", plain.c_str());
    }
    if (TradeServerInfoPtr server = serverLink().getServer()) obj.add("tb0", server->getName());
}

void AccountBase::load(const JValue& obj) {
    uint32_t id = 0;
    readUInt32(obj["r"], id);
    setUserId(obj.getStr("b"));
    // [id, disabled, multiple, scale]: a missing or mistyped element keeps the value it would have.
    bool disabled = isDisabled();
    double multiple = getMultiple();
    double scale = getScale();
    const JValue acc2 = obj["acc2"];
    if (acc2.isArr()) {
        const JArr arr(acc2);
        readUInt32(arr[0], id);
        if (arr[1].isBool()) disabled = arr[1].toBool();
        else VX_ASSERT_FAIL();
        readNumber(arr[2], multiple);
        readNumber(arr[3], scale);
    }
    setID(id);
    m_disabled = disabled;
    m_multiple = multiple;
    m_scale = scale;
    {
        std::unique_lock lock(m_lock);
        m_nickName = to_wideFromUtf8(obj.getStr("acc4"));
    }
    setPasswordText(obj.getStr("pwd"));
    const JValue tb0 = obj["tb0"];
    bindServer(tb0.isStr() ? tb0.toUtf8() : std::string_view{});
    updateShowName();
}
