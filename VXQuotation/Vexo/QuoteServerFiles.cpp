// Crossing: after every login the connection hands the files it downloaded to
// their readers above it: the block menu and the server blocks
// (Halvane/Blocks), the quote-server list (Halvane/Configure), and it files its
// failures in the user-visible log (Halvane/Logs). The block layer in turn
// asks for its per-block files through BlockHooks.
#include <array>

#include <fmt/format.h>

#include "Halvane/Blocks/BlockHooks.h"
#include "Halvane/Blocks/BlockMenu.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"
#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/ForexHoliday.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "VXQuotation/Vexo/QuoteFileDownLoad.h"
#include "VXQuotation/Vexo/QuoteServer.h"

namespace {

bool isPattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

using Download = std::shared_ptr<QuoteFileDownLoad>;

// Wide text of a narrow (UTF-8) name for the log.
std::wstring wide(const char* text) { return to_wideFromUtf8(text); }

}  // namespace

void QuoteServer::runTask(std::function<void()> task) {
    std::shared_ptr<TaskGate> gate = m_tasks;
    VXThreadPool::getInstance().add([gate, task = std::move(task)] {
        if (!gate->enter()) return;
        task();
        gate->leave();
    });
}

bool QuoteServer::requestFile(const std::string& fileName, const std::string& folder, FileCallback callback) {
    if (fileName.empty()) {
        VX_ASSERT_FAIL();
        return false;
    }
    Download download;
    if (isPattern(fileName))
        download = std::make_shared<QuoteFileDownLoadCallBack<QuoteWildcardFileDownLoad>>(fileName, folder,
                                                                                          std::move(callback));
    else
        download = std::make_shared<QuoteFileDownLoadCallBack<QuoteFileDownLoad>>(fileName, folder,
                                                                                 std::move(callback));
    requestKeep(download);
    return true;
}

bool QuoteServer::requestFile(const Download& download) { return requestKeep(download); }

namespace {

// One of the six files of every login: where it goes and what reads it.
struct ServerFile {
    const char* name;
    bool blockFolder;      // saved into the downloaded block folder
    bool errorRecord;      // a failure also gets an error record of type 1002
    const char* noFileLog;
};

constexpr std::array<ServerFile, 6> kServerFiles = {{
    {"vxtransclnt.xml", false, false, "no vxtransclnt.xml"},
    {"UserMarket.xml", false, false, "no UserMarket.xml"},
    {"../block/block.ini", true, false, "no blocks.ini"},
    {"PublicZEZAV.xml", false, false, "no PublicZEZAV.xml"},
    {"forex.ini", false, true, "no forex.ini"},
    {"HolidayX.ini", false, true, "no HolidayX.ini"},
}};

template <int N>
Download makeServerFile(const std::string& folder, QuoteServer::FileCallback callback) {
    return std::make_shared<QuoteFileDownLoadCallBack<QuoteFileDownLoadSpec<N>>>(kServerFiles[N].name, folder,
                                                                                std::move(callback));
}

template <size_t... N>
std::array<Download, sizeof...(N)> makeServerFiles(const std::string& cfg, const std::string& block,
                                                  std::function<QuoteServer::FileCallback(int)> callbackOf,
                                                  std::index_sequence<N...>) {
    return {makeServerFile<N>(kServerFiles[N].blockFolder ? block : cfg, callbackOf(N))...};
}

// A file's reader, given the download's updated flag.
void readServerFile(int n, bool updated) {
    const PathConfig& paths = PathConfig::getInstance();
    switch (n) {
    case 1: BlockMenu::getInstance().load(!updated); break;
    case 2: Blocks::getInstance().loadQuoteBlocks(); break;
    case 3: QuoteServerAddrs::getInstance().load(); break;
    case 4: {
        const std::wstring error = ForexHoliday::getInstance().loadForex();
        if (!error.empty()) Logs::getInstance().logError(kLogGeneral, {}, L"{}", error);
        break;
    }
    case 5: {
        const std::wstring error = ForexHoliday::getInstance().loadHoliday(paths.dirCacheCfgA(),
                                                                           ForexHoliday::kHolidayFile);
        if (!error.empty()) Logs::getInstance().logError(kLogGeneral, {}, L"{}", error);
        break;
    }
    default: VX_ASSERT_FAIL(); break;
    }
}

}  // namespace

bool QuoteServer::loadTemplates(bool updated) {
    VexoProtocolParsers& parsers = VexoProtocolParsers::getInstance();
    const bool read = parsers.load(updated);
    // Without the name-table template no instrument the server lists can be
    // read: the sequence stops here instead of counting an unread catalogue as
    // done, and the user is told why quotes stay away.
    if (!parsers.hasTemplate(VexoProtocolParsers::kNameTablePackage)) {
        VXLOG_ERR("[VXQuote] no usable {}: name tables cannot be read", VexoProtocolParsers::kFileName);
        Logs::getInstance().logError(kLogVXQuoteFiles, {}, L"行情模板 {} 缺失或无效，无法读取码表",
                                     wide(VexoProtocolParsers::kFileName));
        return false;
    }
    if (!read) {
        VXLOG_ERR("[VXQuote] new {} unreadable; the loaded templates stay", VexoProtocolParsers::kFileName);
        Logs::getInstance().logError(kLogVXQuoteFiles, {}, L"行情模板 {} 无效，沿用已载入的模板",
                                     wide(VexoProtocolParsers::kFileName));
    }
    return true;
}

void QuoteServer::requestServerFiles() {
    const PathConfig& paths = PathConfig::getInstance();
    auto callbackOf = [this](int n) -> FileCallback {
        return [this, n](uint32_t code, const std::wstring& text, bool updated) {
            const ServerFile& file = kServerFiles[n];
            if (code != 0) {
                VXLOG_INFO("{}", file.noFileLog);
                if (n == 1) VX_ASSERT_FAIL();
                if (file.errorRecord)
                    Logs::getInstance().logError(kLogVXQuoteFiles, {}, L"下载 {} 失败：{}", wide(file.name), text);
                if (n == 0 && updated) VX_ASSERT_FAIL();
            } else {
                VXLOG_INFO("[VXQuote] server file {} {}", file.name, updated ? "saved" : "current");
            }
            if (n != 0) {
                runTask([n, updated] { readServerFile(n, updated); });
                return;
            }
            // The templates first: every later reply of the sequence is read through them.
            runTask([this, updated] {
                if (!loadTemplates(updated)) return;
                requestGlobalParam();
                requestMarkets([this](uint32_t c, const std::wstring& t) { onMarketsDone(c, t); });
            });
        };
    };
    const auto downloads = makeServerFiles(paths.dirCacheCfgA(), paths.dirCacheBlockA(), callbackOf,
                                           std::make_index_sequence<kServerFiles.size()>());
    for (const Download& d : downloads) requestKeep(d);
}

void QuoteServer::registerServices() {
    if (m_servicesRegistered.exchange(true)) return;
    QuoteDataMgr::getInstance().setNameTableRequester([this](int32_t marketId) {
        QuoteMarketPtr market;
        {
            std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
            market = QuoteDataMgr::getInstance().getMarket(marketId);
        }
        if (market) requestNameTable(market);
        else VX_ASSERT_FAIL();
    });
    BlockHooks::update([this](BlockHooks& hooks) {
        hooks.requestFile = [this](const std::string& path, const std::string& folder, BlockHooks::FileDone done) {
            return requestFile(path, folder, [done = std::move(done)](uint32_t code, const std::wstring&, bool) {
                if (done) done(code == 0);
            });
        };
    });
}

void QuoteServer::unregisterServices() {
    if (!m_servicesRegistered.exchange(false)) return;
    QuoteDataMgr::getInstance().setNameTableRequester(nullptr);
    BlockHooks::update([](BlockHooks& hooks) { hooks.requestFile = nullptr; });
}

void QuoteServer::onFileReply(const uint8_t* payload, uint32_t size, const QuoteRequestInfoPtr& req) {
    if (!req) {
        VX_ASSERT_FAIL();
        return;
    }
    const auto download = std::dynamic_pointer_cast<QuoteFileDownLoad>(req);
    const std::optional<FileChunkReply> chunk = FileChunkReply::parse(payload, size);
    if (!download || !chunk) {
        req->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    if (chunk->total > QuoteFiles::kMaxFileSize) {
        VXLOG_ERR("file {}: announced size {} over the cap; download dropped", chunk->serverName, chunk->total);
        download->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    if (download->isWildcard()) {
        onWildcardChunk(download, *chunk);
        return;
    }
    if (chunk->length == 0) {
        // The local copy is current, unless part of the file already came:
        // a download that stops half-way must not read as success.
        if (download->getReceived() > 0) download->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    const std::optional<std::string> path = QuoteFiles::localPath(download->getFolder(), download->getSaveName());
    if (!path) {
        VXLOG_ERR("file {} does not fit in {}", download->getSaveName(), download->getFolder());
        download->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    if (chunk->length == chunk->total) {
        if (download->getReceived() > 0) VX_ASSERT_FAIL();
        if (QuoteFiles::saveFile(chunk->data, chunk->length, chunk->date, chunk->time, *path)) download->onSaved();
        return;
    }
    if (download->onRecvData(chunk->data, chunk->length, chunk->total)) {
        if (chunk->inSet) VX_ASSERT_FAIL();
        requestFile(download);
        return;
    }
    if (!download->isComplete()) return;  // failed in onRecvData
    const std::vector<uint8_t>& data = download->getBuffer();
    if (QuoteFiles::saveFile(data.data(), static_cast<uint32_t>(data.size()), chunk->date, chunk->time, *path))
        download->onSaved();
}

void QuoteServer::onWildcardChunk(const Download& set, const FileChunkReply& chunk) {
    if (chunk.length == 0) {
        if (chunk.inSet) VX_ASSERT_FAIL();
        return;  // the set is complete; releasing the request reports it
    }
    if (!chunk.inSet) VX_ASSERT_FAIL();
    putBackPending(set);
    const std::optional<std::string> base = QuoteFiles::serverBaseName(set->getFolder(), chunk.serverName);
    if (!base) {
        // Only plain names land in the folder; "../x" would write elsewhere.
        VXLOG_ERR("wildcard {}: file name \"{}\" refused", set->getFileName(), chunk.serverName);
        return;
    }
    const std::string path = set->getFolder() + "/" + *base;
    if (chunk.length == chunk.total) {
        QuoteFiles::saveFile(chunk.data, chunk.length, chunk.date, chunk.time, path);
        return;
    }
    if (chunk.length > chunk.total) {
        VXLOG_ERR("wildcard {}: file {} sends {} bytes of {}", set->getFileName(), *base, chunk.length, chunk.total);
        return;
    }
    // The rest of a large file of the set comes through a download of its own,
    // which reports to nobody.
    auto rest = std::make_shared<QuoteFileDownLoad>(chunk.serverName, set->getFolder());
    rest->setSaveName(*base);
    if (rest->onRecvData(chunk.data, chunk.length, chunk.total)) requestFile(rest);
}
