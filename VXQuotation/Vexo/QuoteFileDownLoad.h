#pragma once
// Server file downloads of the main quote connection (frame type 182). The
// first request names the file and describes the local copy (size and
// modification time), so the server can answer "your copy is current" with an
// empty chunk; otherwise the file comes in chunks of at most 32768 bytes, each
// asked for under a new request number, into one buffer of the announced
// size. A saved file carries the server's modification time, so the next
// request describes it exactly.
//
// Every size and offset of a reply is the server's word: a total over the cap
// or data past the announced size ends the download with "协议错误", and a
// file name from the server is used only as a plain base name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "VXQuotation/Vexo/QuoteRequestInfo.h"

// One chunk reply (type 182): a 60-byte head, then the data of this chunk.
struct FileChunkReply {
    static constexpr uint32_t kHeadSize = 60;
    static constexpr uint32_t kNameSize = 32;

    std::string serverName;  // may hold "/" or "\\" separators
    uint32_t total = 0;      // size of the whole file
    uint32_t date = 0;       // yyyymmdd, local time
    uint32_t time = 0;       // HHMMSS, local time
    bool inSet = false;      // a file of a wildcard set (not its end)
    const uint8_t* data = nullptr;
    uint32_t length = 0;

    // None for a payload shorter than the head.
    static std::optional<FileChunkReply> parse(const uint8_t* payload, uint32_t size);
};

// The file time as the requests carry it: yyyymmdd and HHMMSS, local time.
struct FileStamp {
    uint32_t size = 0;
    uint32_t date = 0;
    uint32_t time = 0;
};

namespace QuoteFiles {
// Largest file a download accepts: the total drives one allocation.
constexpr uint32_t kMaxFileSize = 64u << 20;
constexpr uint32_t kChunkSize = 32768;

// Size and local modification time of a file; none when it is absent (a file
// that exists but cannot be read also writes an assertion record).
std::optional<FileStamp> localStamp(const std::string& path);

// Where a requested name lands in a local folder. A leading "../<folder>/"
// that leads back into the folder itself (its last component, compared
// without regard to case) is dropped, so "../block/x.ini" requested into
// ".../Block" is saved there and not in a sibling "block". Any other climbing
// part, an absolute path or an empty component is refused (none).
std::optional<std::string> localPath(const std::string& folder, std::string_view name);

// The base name under which a file of a wildcard set is saved in the set's
// folder: the part after the last separator. A leading "../<folder>/" back
// into the folder itself is allowed as in localPath; any other climbing part,
// or an empty or "." base, is refused (none).
std::optional<std::string> serverBaseName(const std::string& folder, std::string_view name);

// Writes a whole file through a temporary file, stamps it with the server's
// time (local date and time) and renames it over the target. False (with a
// record) when anything fails; the old file is then left as it was.
bool saveFile(const uint8_t* data, uint32_t length, uint32_t date, uint32_t time, const std::string& path);
}  // namespace QuoteFiles

// One file download. start() builds the first request, or the request of the
// next chunk once data has arrived.
class QuoteFileDownLoad : public QuoteRequestInfoCallBackBase {
public:
    QuoteFileDownLoad(std::string fileName, std::string folder, bool isPublic = true);

    bool start(SendRing& ring) override;
    virtual uint32_t getKindId() const { return 7; }
    virtual bool isWildcard() const { return false; }
    // A file of this download was written.
    virtual void onSaved() {}

    // Appends a chunk into the buffer of the announced size; true while more
    // bytes are expected. Data past the announced size fails the download
    // ("协议错误") and answers false.
    bool onRecvData(const uint8_t* chunk, uint32_t length, uint32_t total);
    bool isComplete() const { return m_total != 0 && m_received == m_total; }

    const std::string& getFileName() const { return m_fileName; }
    // The name the file is saved under in the folder: the requested one,
    // unless a wildcard set named the file (its base name then).
    const std::string& getSaveName() const { return m_saveName.empty() ? m_fileName : m_saveName; }
    void setSaveName(std::string name) { m_saveName = std::move(name); }
    const std::string& getFolder() const { return m_folder; }
    bool isPublic() const { return m_public; }
    uint32_t getReceived() const { return m_received; }
    const std::vector<uint8_t>& getBuffer() const { return m_buffer; }

private:
    const std::string m_fileName;
    const std::string m_folder;
    const bool m_public;
    std::string m_saveName;
    std::vector<uint8_t> m_buffer;
    uint32_t m_total = 0;
    uint32_t m_received = 0;
};

// A download whose name is a pattern ("*" or "?"): every matching file comes
// in turn, and an empty reply ends the set.
class QuoteWildcardFileDownLoad : public QuoteFileDownLoad {
public:
    using QuoteFileDownLoad::QuoteFileDownLoad;
    bool isWildcard() const override { return true; }
};

// The six downloads of every login, by their place N in the sequence.
template <int N>
class QuoteFileDownLoadSpec : public QuoteFileDownLoad {
public:
    using QuoteFileDownLoad::QuoteFileDownLoad;
    uint32_t getKindId() const override { return N; }
};

// A download that reports once, when it is released: (code, text, updated),
// updated only when a file was written.
template <class Download>
class QuoteFileDownLoadCallBack : public Download {
public:
    using Callback = std::function<void(uint32_t code, const std::wstring& text, bool updated)>;

    QuoteFileDownLoadCallBack(std::string fileName, std::string folder, Callback callback)
        : Download(std::move(fileName), std::move(folder)), m_callback(std::move(callback)) {}
    ~QuoteFileDownLoadCallBack() override {
        if (m_callback) m_callback(this->getErrorCode(), this->getErrorText(), m_updated);
    }

    void cancel() override { m_callback = nullptr; }
    void onSaved() override { m_updated = true; }

private:
    Callback m_callback;
    bool m_updated = false;
};
