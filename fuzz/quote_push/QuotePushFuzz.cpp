// Package dispatch of the push connection (QuotePushServer::onPackReceived):
// one finished package of a chosen type, with or without the pending push
// login, before or after the login, through the login, error and notice
// handlers and the push parsers into the quotation facade. Input: byte 0
// picks the package type; byte 1 bit 0 a waiting login, bit 1 already logged
// in, bit 7 the reserved header byte; the rest is the package payload.

#include <cstdint>
#include <memory>
#include <string>

#include "VXQuotation/Vexo/QuoteServer.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/QuoteFuzzCatalogue.h"

using vxfuzz::require;

namespace {

// The connection with its dispatch opened up and template data walked as if
// it were connected.
class FuzzPushServer : public QuotePushServer {
public:
    using QuotePushServer::QuotePushServer;
    using QuotePushServer::onPackReceived;
    void setLoggedIn(bool on) { setLogined(on); }

protected:
    bool isDispatching() const override { return true; }
};

class FuzzLogin : public QuoteRequestInfoCallBackT {
public:
    explicit FuzzLogin(int& calls)
        : QuoteRequestInfoCallBackT(QFT_Login, QuotePushServer::kLoginFunction,
                                    [&calls](uint32_t, const std::wstring&) { ++calls; }) {}
    bool start(SendRing&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (vxfuzz::setUpQuoteCatalogue(), true);
    static QuoteServer owner;
    static FuzzPushServer server(owner);
    (void)ready;
    if (size < 2) return 0;
    static const uint8_t kTypes[] = {QFT_KeepAlive, QFT_Login, QFT_Push, QFT_Notice, QFT_Error, 0};
    QuoteFrameHeader h;
    h.type = kTypes[data[0] % sizeof kTypes];
    if (h.type == 0) h.type = data[0];
    h.reserved = data[1] >> 7;
    const bool withLogin = data[1] & 1;
    const bool wasLoggedIn = data[1] & 2;
    UnZip unzip;
    QuotePackage package(h);
    if (size > 2) package.addData(data + 2, static_cast<uint32_t>(size - 2), QFF_Plain, unzip);
    if (package.isBroken()) return 0;
    server.setLoggedIn(wasLoggedIn);
    int calls = 0;
    {
        QuoteRequestInfoPtr req;
        if (withLogin) req = std::make_shared<FuzzLogin>(calls);
        server.onPackReceived(package, req);
    }
    require(calls == (withLogin ? 1 : 0), "a request reports exactly once");
    const bool accepted = withLogin && h.type == QFT_Login && size > 2 && data[2] == 0;
    require(wasLoggedIn || !server.isLogined() || accepted, "only a login reply with result 0 logs in");
    return 0;
}
