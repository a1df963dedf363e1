#pragma once
// Requests of a quote connection. A request is held by shared pointer: by its
// sender until it is queued, by the connection's pending set until its answer,
// its time-out or the end of the connection takes it out.
//
// A request with a completion callback reports exactly once, when its last
// owner releases it: success unless onError was called, else the stored code
// and text. cancel() drops the callback without calling it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "VXQuotation/Vexo/Buffer.h"

class DynPackageParser;
class DynParserCache;

class QuoteRequestInfo {
public:
    QuoteRequestInfo(uint8_t frameType, uint16_t function) : m_frameType(frameType), m_function(function) {}
    QuoteRequestInfo(const QuoteRequestInfo&) = delete;
    QuoteRequestInfo& operator=(const QuoteRequestInfo&) = delete;
    virtual ~QuoteRequestInfo() = default;

    // The parser of a package in this request's reply; by default the
    // connection's own.
    virtual DynPackageParser* getParser(DynParserCache& cache, int package);
    // Appends the request's frame (FrameBuffer::addFrameUnsafe) under the
    // ring's mutex and the pending lock.
    virtual bool start(SendRing& ring) = 0;
    // The connection discards the request without an answer.
    virtual void cancel() {}
    // The request failed: error reply, time-out, protocol error.
    virtual void onError(uint32_t code, std::wstring_view text);
    // A template-data reply was handled completely.
    virtual void onFinished() {}

    uint16_t getRequestNo() const { return m_requestNo; }
    void setRequestNo(uint16_t no) { m_requestNo = no; }
    uint8_t getFrameType() const { return m_frameType; }
    uint16_t getFunction() const { return m_function; }

private:
    uint16_t m_requestNo = 0;
    const uint8_t m_frameType;
    const uint16_t m_function;
};

using QuoteRequestInfoPtr = std::shared_ptr<QuoteRequestInfo>;

// Error codes of quote requests besides the server's own.
enum QuoteRequestError : uint32_t {
    QRE_OK = 0,
    QRE_PROTOCOL = 1,  // "协议错误": a reply that cannot be handled
    QRE_TIMEOUT = 2,   // "超时"
    QRE_CLOSED = 3,    // "已断开": the connection ended before the answer
    QRE_REFUSED = 4,   // the server refused (a non-zero result byte)
};

class QuoteRequestInfoCallBackBase : public QuoteRequestInfo {
public:
    using QuoteRequestInfo::QuoteRequestInfo;

    // Stores the failure; code 0 is a broken precondition, stored all the same.
    void onError(uint32_t code, std::wstring_view text) override;

    uint32_t getErrorCode() const { return m_errorCode; }
    const std::wstring& getErrorText() const { return m_errorText; }

protected:
    uint32_t m_errorCode = 0;
    std::wstring m_errorText;
};

// A request with a completion callback (error code, error text), called from
// the destructor unless cancelled.
class QuoteRequestInfoCallBackT : public QuoteRequestInfoCallBackBase {
public:
    using Callback = std::function<void(uint32_t code, const std::wstring& text)>;

    QuoteRequestInfoCallBackT(uint8_t frameType, uint16_t function, Callback callback)
        : QuoteRequestInfoCallBackBase(frameType, function), m_callback(std::move(callback)) {}
    ~QuoteRequestInfoCallBackT() override {
        if (m_callback) m_callback(m_errorCode, m_errorText);
    }

    void cancel() override { m_callback = nullptr; }

private:
    Callback m_callback;
};
