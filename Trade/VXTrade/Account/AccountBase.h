#pragma once
// One trading account of the user at a broker's trade front: identity,
// credentials (held masked by the binding), display names, the settings for
// group trading, the money block, and the trader binding it derives from.
//
// User id, nickname, display names, disabled, multiple and scale are set on the
// UI thread and read from any thread; the names are copied under the account's
// lock, the flags and numbers are relaxed atomics. The group link is read and
// written under the account's lock.

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "Trade/VXTrade/Account/AccAndGroupBase.h"
#include "Trade/VXTrade/TradeBase.h"

class AccGroup;
class JValue;
class JObjMut;

class AccountBase : public AccAndGroupBase, public TradeBase {
public:
    static constexpr const wchar_t* kDisableText = L"禁用";
    static constexpr int32_t kLogTypeDisable = 3301;
    static constexpr uint32_t kEventLogRecord = 1031;

    // An account with only an id (the login account; its login fills the rest).
    explicit AccountBase(uint32_t id);
    // A new account from the accounts panel, on the default trade server.
    AccountBase(uint32_t id, const char* userId, std::wstring_view nickName, const char* password);
    // An account restored from its stored row: the trade server by exact name,
    // the default one for an empty or unknown name.
    AccountBase(uint32_t id, const char* userId, const char* password, std::string_view nickNameUtf8,
                std::string_view tradeServerNameUtf8, bool disabled, double multiple, double scale);
    ~AccountBase() override;

    int32_t getType() const override { return kAccount; }
    bool isLogined() const override { return TradeBase::isLogined(); }
    std::wstring getShowName() const override;
    std::wstring getShowNameInitials() const;
    std::wstring getNickName() const;

    void _setUserID(std::wstring_view userId);
    void _setPin(std::wstring_view pin);
    void setNickName(std::string_view utf8);
    void updateShowName();

    bool isDisabled() const { return m_disabled.load(std::memory_order_relaxed); }
    // Stops the account for good: no login wanted, no library instance, no
    // reconnect. A second call does nothing.
    void disable();
    double getMultiple() const { return m_multiple.load(std::memory_order_relaxed); }
    double getScale() const { return m_scale.load(std::memory_order_relaxed); }
    void setMultiple(double multiple) { m_multiple.store(multiple, std::memory_order_relaxed); }
    void setScale(double scale) { m_scale.store(scale, std::memory_order_relaxed); }

    // The broker record the account connects through; null without one.
    TradeServerInfoPtr getAccountServer() const { return serverLink().getServer(); }

    std::shared_ptr<AccGroup> getGroup() const;
    void setGroup(const std::shared_ptr<AccGroup>& group);
    std::shared_mutex& accLock() const { return m_lock; }

    // The stored form {"r", "b", "acc2", "acc4", "pwd", "tb0"}.
    void save(JObjMut& obj) const;
    // Rebuilds the account from its stored form; a disabled flag is only stored.
    void load(const JValue& obj);

    AccountBase* getOwner() override { return this; }
    void setErrorText(const std::wstring& text) override;
    std::wstring getErrorText() const;

protected:
    std::wstring logSource() const override { return getShowName(); }

private:
    // Binds the trade server of that name (UTF-8), the default one when the
    // name is empty or names none.
    void bindServer(std::string_view nameUtf8);

    mutable std::shared_mutex m_lock;  // names, error text and the group link
    std::wstring m_nickName;
    std::wstring m_showName;
    std::wstring m_showNameInitials;
    std::wstring m_errorText;
    std::weak_ptr<AccGroup> m_group;
    std::atomic<bool> m_disabled{false};
    std::atomic<double> m_multiple{1.0};
    std::atomic<double> m_scale{1.0};
};
