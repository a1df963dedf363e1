// Reply dispatch of the main quote connection (QuoteServer::onPackReceived):
// one finished package of a chosen type, with or without a pending request,
// through the login, error, notice and template-data handlers into the quote
// parsers and the quotation facade. Input: byte 0 picks the package type,
// byte 1 whether a request waits for it; the rest is the package payload.

#include <cstdint>
#include <memory>
#include <string>

#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/QuoteServer.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/QuoteFuzzCatalogue.h"

using vxfuzz::require;

namespace {

// The connection with its dispatch opened up and template data walked as if
// it were connected.
class FuzzQuoteServer : public QuoteServer {
public:
    using QuoteServer::onPackReceived;

protected:
    bool isDispatching() const override { return true; }
};

class FuzzRequest : public QuoteRequestInfoCallBackT {
public:
    FuzzRequest(uint8_t type, int& calls)
        : QuoteRequestInfoCallBackT(type, 10, [&calls](uint32_t, const std::wstring&) { ++calls; }) {}
    bool start(SendRing&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (vxfuzz::setUpQuoteCatalogue(), true);
    static FuzzQuoteServer server;
    (void)ready;
    if (size < 2) return 0;
    static const uint8_t kTypes[] = {QFT_KeepAlive, QFT_Login, QFT_TemplateData, QFT_Notice, QFT_Error, 181, 0};
    QuoteFrameHeader h;
    h.type = kTypes[data[0] % sizeof kTypes];
    if (h.type == 0) h.type = data[0];
    h.reserved = data[1] >> 7;
    const bool withRequest = data[1] & 1;
    UnZip unzip;
    QuotePackage package(h);
    if (size > 2) package.addData(data + 2, static_cast<uint32_t>(size - 2), QFF_Plain, unzip);
    if (package.isBroken()) return 0;
    int calls = 0;
    {
        QuoteRequestInfoPtr req;
        if (withRequest) req = std::make_shared<FuzzRequest>(h.type, calls);
        server.onPackReceived(package, req);
    }
    require(calls == (withRequest ? 1 : 0), "a request reports exactly once");
    return 0;
}
