/*
 * Fills an account's identity, credentials, display names and group settings, and moves them to
 * and from the store. Two constructors and load() end by deriving the display names, because those
 * are built from the user id and nickname set before. Names, error text and the group link share
 * one std::shared_mutex, which is not recursive, so a method lets go of it before calling another
 * that takes it. Password and PIN are guarded by the binding's separate password lock. The store
 * reaches the same account through a nested view.
 */
#include "Trade/VXTrade/Account/AccountBase.h"

#include <limits>
#include <mutex>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "VXUtility/Json/Json.h"

namespace {

// Both limits count bytes of the narrow string, not characters of the wide input.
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

// Leaves the display names empty: updateShowName asserts a user id, and there is none yet.
AccountBase::AccountBase(uint32_t id)
    : AccAndGroupBase(id), TradeBase(this), m_stopProfitLosses(std::make_unique<AccStopProfitLosses>(*this)) {}

AccountBase::AccountBase(uint32_t id, const char* userId, std::wstring_view nickName, const char* password)
    : AccAndGroupBase(id),
      TradeBase(this, userId, password, {}),
      m_stopProfitLosses(std::make_unique<AccStopProfitLosses>(*this)) {
    // An empty name selects the default trade server.
    bindServer({});
    // Written without the lock, as no other thread can know the account during construction.
    m_nickName = nickName;
    updateShowName();
}

AccountBase::AccountBase(uint32_t id, const char* userId, const char* password, std::string_view nickNameUtf8,
                         std::string_view tradeServerNameUtf8, bool disabled, double multiple, double scale)
    : AccAndGroupBase(id),
      TradeBase(this, userId, password, {}),
      m_stopProfitLosses(std::make_unique<AccStopProfitLosses>(*this)) {
    bindServer(tradeServerNameUtf8);
    m_nickName = to_wideFromUtf8(nickNameUtf8);
    m_disabled = disabled;
    m_multiple = multiple;
    m_scale = scale;
    updateShowName();
}

AccountBase::~AccountBase() {
    VX_ASSERT(!isLogined());
    unregAll();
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

// Expects an id that differs from the current one after cutting to 15 bytes; the display names are
// rebuilt because they start with the id.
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
        // A plain memset just before the string dies could be optimised away; explicit_bzero is
        // not.
        explicit_bzero(narrow.data(), narrow.size());
    } else {
        // No PIN of its own: the certificate takes the password.
        std::unique_lock pwd(passwordLock());
        // Copied in the masked form, so no plain text arises here. Writing through the const_cast
        // needs the exclusive password lock.
        const_cast<SecretChars<41>&>(pinUnsafe()) = passwordUnsafe();
    }
    // The exclusive lock above ended with its block; taking this shared one while still holding it
    // would deadlock.
    std::shared_lock pwd(passwordLock());
    VX_ASSERT(!pinUnsafe().empty());
}

void AccountBase::setNickNameUnsafe(std::string_view utf8) { m_nickName = to_wideFromUtf8(utf8); }

void AccountBase::setNickName(std::string_view utf8) {
    {
        // Held for the assignment only, since updateShowName takes the same lock exclusively.
        std::unique_lock lock(m_lock);
        setNickNameUnsafe(utf8);
    }
    updateShowName();
}

// User id "8001" with nickname "Main" gives "8001(Main)", and without a nickname just "8001". The
// initials come from the combined text, so both are replaced under one lock and stay in step.
void AccountBase::updateShowName() {
    const char* userId = getUserId();
    VX_ASSERT(userId[0] != 0);
    std::unique_lock lock(m_lock);
    m_showName = to_wide(userId);
    if (!m_nickName.empty()) m_showName += L"(" + m_nickName + L")";
    m_showNameInitials = pinyinInitialsString(m_showName);
}

void AccountBase::disable() {
    // The exchange lets one of several concurrent callers through, so the record, stop() and the
    // store update happen once per change.
    if (m_disabled.exchange(true)) return;
    Logs::getInstance().ordinary().add(false, kLogTradeAccount, logSource(), kDisableText);
    CompanyMsgCenter::getInstance()._post(kMsgLogRecord);
    stop();
    LocalData* store = AccountMgr::getStore();
    // With no shared pointer owning the account, storedRef() would throw from shared_from_this();
    // such an account is not handed to the store.
    if (store && !weak_from_this().expired()) store->addAccRef(storedRef());
}

void AccountBase::enable() {
    if (!m_disabled.load()) return;
    // The record goes first, as for disable: the log shows who was enabled
    // before anything can log the account in.
    Logs::getInstance().ordinary().add(false, kLogTradeAccount, logSource(), kEnableText);
    CompanyMsgCenter::getInstance()._post(kMsgLogRecord);
    m_disabled.store(false);
    LocalData* store = AccountMgr::getStore();
    if (store && !weak_from_this().expired()) store->addAccRef(storedRef());
}

std::shared_ptr<AccGroup> AccountBase::getGroup() const {
    std::shared_lock lock(m_lock);
    // Null when the account has no group or the group is already gone, as the link does not keep
    // it alive.
    return m_group.lock();
}

void AccountBase::setGroup(const std::shared_ptr<AccGroup>& group) {
    std::unique_lock lock(m_lock);
    m_group = group;
}

bool AccountBase::isGroupMultiple() const {
    // The local shared pointer keeps the group alive for the call, which runs after the lock is
    // released.
    const std::shared_ptr<AccGroup> group = getGroup();
    return group && group->isMultiple();
}

bool AccountBase::queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag) {
    // The qualified name is needed: an unqualified call would pick this override again and never
    // end.
    return TradeBase::queryMaxOrderVolume(tradeCode, direction, offsetFlag, hedgeFlag);
}


std::shared_ptr<StoredAccount> AccountBase::storedRef() {
    // Aliasing pointer: it points at the member view but counts as an owner of the whole account,
    // so the view cannot outlive it.
    return std::shared_ptr<StoredAccount>(shared_from_this(), &m_stored);
}

std::shared_ptr<Account> AccountBase::fromStored(const std::shared_ptr<StoredAccount>& stored) {
    // Yields null for a null pointer as well as for another kind of view.
    const auto* view = dynamic_cast<const Stored*>(stored.get());
    if (!view) return nullptr;
    return std::dynamic_pointer_cast<Account>(view->account().shared_from_this());
}

std::shared_ptr<AccGroup> AccountBase::groupOf(const std::shared_ptr<StoredGroup>& stored) {
    return stored ? AccGroup::fromStored(stored) : nullptr;
}

StoredAccount::Password AccountBase::Stored::getMaskedPassword() const {
    std::shared_lock pwd(m_acc.passwordLock());
    return m_acc.passwordUnsafe();
}

std::wstring AccountBase::Stored::getTradeServerName() const {
    const TradeServerInfoPtr server = m_acc.getAccountServer();
    return server ? server->getName() : std::wstring();
}

std::shared_ptr<StoredGroup> AccountBase::Stored::getGroup() const {
    // Reads the link directly because the store already holds accLock(); AccountBase::getGroup()
    // would lock it a second time.
    const std::shared_ptr<AccGroup> group = m_acc.m_group.lock();
    return group ? group->storedRef() : nullptr;
}

void AccountBase::Stored::setNickName(const char* utf8) {
    // Unlike setGroup below, this locks the account itself, so the caller must not hold accLock().
    // Null clears the nickname.
    m_acc.setNickName(utf8 ? utf8 : "");
}

void AccountBase::Stored::setGroup(std::weak_ptr<StoredGroup> group) {
    m_acc.m_group = groupOf(group.lock());
}

void AccountBase::setErrorText(const std::wstring& text) {
    {
        std::unique_lock lock(m_lock);
        m_errorText = text;
    }
    // Called after the lock is released, so an override may use getErrorText() or the names.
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
    // Positional: load() reads these four by index, so their order must not change.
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
    // Left out without a server; load() then binds the default one.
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
        // Overrides the id from "r": with "r" 5 and "acc2" starting with 7 the account gets 7.
        // Without a valid id in either place it becomes 0.
        readUInt32(arr[0], id);
        if (arr[1].isBool()) disabled = arr[1].toBool();
        else VX_ASSERT_FAIL();
        readNumber(arr[2], multiple);
        readNumber(arr[3], scale);
    }
    setID(id);
    // Set directly rather than through disable(), so loading neither logs, stops the account nor
    // writes to the store.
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
    // Must come last, after user id and nickname are in place and the lock is free.
    updateShowName();
}
