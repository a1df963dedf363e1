// File chunk replies (type 182) of the main quote connection: one reply to a
// waiting download, through QuoteServer::onPackReceived into the buffer of
// the announced size and the stamped save. Input: byte 0 bit 0 a wildcard
// download, bit 1 a plain download that already holds a first chunk; the rest
// is the reply's payload.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "VXQuotation/Vexo/QuoteFileDownLoad.h"
#include "VXQuotation/Vexo/QuoteServer.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

class FuzzQuoteServer : public QuoteServer {
public:
    using QuoteServer::onPackReceived;
    // Continuations join the pending set without a socket; each input starts afresh.
    void forgetRequests() {
        for (const auto& req : takePendingRequests()) req->cancel();
        sendBuffer().clear();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzQuoteServer server;
    static const std::string folder = vxfuzz::tempFolder() + "/files/Block";
    static const bool ready = std::filesystem::create_directories(folder) || true;
    (void)ready;
    if (size < 1) return 0;
    const bool wildcard = data[0] & 1;
    const bool primed = !wildcard && (data[0] & 2);
    QuoteFrameHeader h;
    h.type = QFT_File;
    UnZip unzip;
    QuotePackage package(h);
    if (size > 1) package.addData(data + 1, static_cast<uint32_t>(size - 1), QFF_Plain, unzip);
    if (package.isBroken()) return 0;

    int calls = 0;
    bool updated = false;
    bool continued = false;
    {
        auto report = [&](uint32_t, const std::wstring&, bool u) {
            ++calls;
            updated = u;
        };
        std::shared_ptr<QuoteFileDownLoad> download;
        if (wildcard)
            download = std::make_shared<QuoteFileDownLoadCallBack<QuoteWildcardFileDownLoad>>("../block/*.ini", folder,
                                                                                              report);
        else
            download = std::make_shared<QuoteFileDownLoadCallBack<QuoteFileDownLoad>>("../block/f.ini", folder, report);
        if (primed) {
            const uint8_t first[4] = {'a', 'b', 'c', 'd'};
            download->onRecvData(first, 4, 64);
        }
        server.onPackReceived(package, download);
        // A download that asks for more is dropped unreported here.
        continued = server.getPendingCount() > 0;
        server.forgetRequests();
    }
    require(calls == (continued ? 0 : 1), "a download reports exactly once when it ends");
    require(!updated || std::filesystem::exists(folder + "/f.ini"), "an updated download wrote its file");
    require(!std::filesystem::exists(vxfuzz::tempFolder() + "/files/x") &&
                !std::filesystem::exists(vxfuzz::tempFolder() + "/x"),
            "no file lands outside the download's folder");
    return 0;
}
