#pragma once
// The self-update protocol's wire format: the 7-byte frame header, every
// request the client sends (built into a byte vector) and the reply payloads
// it understands. Every reader checks each field against the payload it
// came in; counts announced by the server never drive a read past the data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updwire {

using Bytes = std::vector<uint8_t>;
using Digest = std::array<uint8_t, 16>;

constexpr uint8_t kLead = 0x40;
constexpr size_t kHeaderSize = 7;
constexpr uint8_t kFlagCompressed = 0x01;
// One package's payload, plain or inflated, fits this area; a larger one is
// refused and ends the connection.
constexpr size_t kDataArea = 8192;
constexpr size_t kChunkMax = 4096;

// Package types of replies.
enum ReplyType : uint8_t {
    kReplyMessage = 1,
    kReplyLogin = 2,
    kReplyFile = 3,
    kReplyAskVersions = 5,
    kReplyVersionPage = 64,
    kReplyFilePage = 65,
    kReplyFilesEnd = 66,
};

// Sub-kinds of a type-3 reply.
enum FileKind : uint8_t { kFileInfo = 0, kFileData = 1, kFileOther = 2 };

// Payload sizes and minimums.
constexpr size_t kMessageMin = 513;
constexpr size_t kAskVersionsMin = 128;
constexpr size_t kFileInfoSize = 294;
constexpr size_t kFileDataSize = 4107;
constexpr size_t kFileOtherSize = 5;
constexpr size_t kVersionPageMin = 6;
constexpr size_t kFilePageMin = 128;  // the prefix; the counts follow
constexpr size_t kFilePageHead = 134;
constexpr size_t kFileEntrySize = 156;
constexpr size_t kVersionEntryHead = 27;

// The smallest payload of a package type (0 for types without one).
size_t minimumPayload(uint8_t type);

struct Header {
    uint16_t command = 0;
    uint8_t type = 0;
    uint8_t flags = 0;
    uint16_t length = 0;

    static Header read(const uint8_t* bytes);
};

// Requests; texts are cut to the field's limit (the caller logs when it cares).
Bytes heartbeat();
Bytes login(int32_t brokerId, std::string_view adapterText);
Bytes versionList(std::string_view appName, std::string_view versionText);
Bytes fileList(std::string_view appName, std::string_view versionText, uint32_t echo, uint32_t date);
Bytes versionReport(std::string_view appName, std::string_view fromText, std::string_view toText);
// resume: class, digest, size and downloaded length go along; else zeros.
struct DownloadArgs {
    std::string name;  // prefix followed by path, cut to 255 characters
    bool resume = false;
    uint8_t fileClass = 0;
    Digest md5{};
    uint32_t size = 0;
    uint32_t downloaded = 0;
};
Bytes download(const DownloadArgs& args);
Bytes fileDone(uint32_t transferNo);

// The fixed client address text of the login record.
constexpr const char* kLoginHost = "0.0.0.0";
constexpr const char* kLoginUser = "devu";
constexpr size_t kDownloadNameMax = 255;

// Replies.
struct VersionEntry {
    std::string text;
    uint32_t echo = 0;
    uint32_t date = 0;
    uint8_t flag = 0;
};
struct VersionPage {
    uint16_t total = 0;
    uint16_t first = 0;
    uint16_t count = 0;  // as announced
    std::vector<VersionEntry> entries;  // those the data holds, at most count
};
std::optional<VersionPage> readVersionPage(const uint8_t* data, size_t length);

struct FileEntry {
    std::string path;  // as sent
    Digest md5{};
    uint64_t fileTime = 0;
    uint32_t size = 0;
};
struct FilePage {
    std::string prefix;
    uint16_t total = 0;
    uint16_t first = 0;
    uint16_t count = 0;
    std::vector<FileEntry> entries;
};
// A page of only the prefix (128 bytes) reads as total 0.
std::optional<FilePage> readFilePage(const uint8_t* data, size_t length);

struct FileInfo {
    uint32_t transferNo = 0;
    uint8_t fileClass = 0;
    std::string name;
    Digest digest{};
    uint64_t value64 = 0;
    uint32_t size = 0;
    uint32_t value32 = 0;
};
std::optional<FileInfo> readFileInfo(const uint8_t* data, size_t length);

struct FileData {
    uint32_t transferNo = 0;
    uint32_t offset = 0;
    uint16_t length = 0;  // at most kChunkMax
    const uint8_t* bytes = nullptr;
};
// A chunk length above 4096 is refused.
std::optional<FileData> readFileData(const uint8_t* data, size_t length);

// The server's message text of a type-1 reply.
std::string readMessage(const uint8_t* data, size_t length);

// A version as 8 message bytes (also of the instance pipe): the 64-bit value
// little-endian, so revision, build, minor, major as 16-bit numbers.
std::array<uint8_t, 8> versionBytes(uint64_t version);
uint64_t readVersionBytes(const uint8_t* bytes);

// A NUL-terminated text of at most `size` bytes.
std::string fieldText(const uint8_t* field, size_t size);

}  // namespace updwire
