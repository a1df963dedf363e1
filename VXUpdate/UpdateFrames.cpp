/*
 * Builds the update requests and takes the replies apart byte by byte, so neither the host's byte
 * order nor struct padding affects the wire format. Each request starts from a zeroed frame with
 * its header filled in, and the builder then writes fields at offsets counted from the frame
 * start, so the payload begins at 7. The page and file readers count from the payload start
 * instead. Nothing here keeps state between calls.
 */
#include "VXUpdate/UpdateFrames.h"

#include <algorithm>
#include <cstring>

namespace updwire {

namespace {

uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift; a plain byte would promote to signed int, and 0x80 or
// more shifted by 24 would not fit.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t rd64(const uint8_t* p) { return uint64_t(rd32(p)) | uint64_t(rd32(p + 4)) << 32; }

void wr16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A frame with its header and a zeroed payload.
Bytes frame(uint16_t command, uint8_t type, uint16_t payload) {
    // The zero fill matters: builders write only the bytes they use, so text terminators and
    // unused fields come from here.
    Bytes b(kHeaderSize + payload, 0);
    b[0] = kLead;
    wr16(&b[1], command);
    b[3] = type;
    // No flag is set, so kFlagCompressed stays clear and requests go out plain.
    b[4] = 0;
    wr16(&b[5], payload);
    return b;
}

// At most maxChars characters of the text into a NUL-filled field.
void putText(Bytes& b, size_t offset, std::string_view text, size_t maxChars) {
    // Without a NUL, find returns npos, the largest size_t, and drops out of the minimum. Callers
    // pass a limit below the field's width, such as 31 for the 32 bytes at offset 7, so a
    // terminator always remains.
    const size_t n = std::min({text.size(), maxChars, text.find('\0')});
    std::memcpy(&b[offset], text.data(), n);
}

}  // namespace

size_t minimumPayload(uint8_t type) {
    switch (type) {
    case kReplyMessage: return kMessageMin;
    // Only the kind byte is required at this point; the size depends on the kind and is checked by
    // the reader of that kind.
    case kReplyFile: return 1;
    case kReplyAskVersions: return kAskVersionsMin;
    case kReplyVersionPage: return kVersionPageMin;
    case kReplyFilePage: return kFilePageMin;
    default: return 0;
    }
}

// Reads up to byte 6 without a length check, so the caller must hold a whole header.
Header Header::read(const uint8_t* bytes) {
    Header h;
    h.command = rd16(bytes + 1);
    h.type = bytes[3];
    h.flags = bytes[4];
    h.length = rd16(bytes + 5);
    return h;
}

std::array<uint8_t, 8> versionBytes(uint64_t version) {
    std::array<uint8_t, 8> b{};
    // 0x0001000200030004 becomes 04 00 03 00 02 00 01 00.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(version >> (8 * i));
    return b;
}

uint64_t readVersionBytes(const uint8_t* bytes) { return uint64_t(rd32(bytes)) | uint64_t(rd32(bytes + 4)) << 32; }

std::string fieldText(const uint8_t* field, size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, size));
    // A completely filled field has no NUL; its whole size is then the text.
    return std::string(reinterpret_cast<const char*>(field), end ? size_t(end - field) : size);
}

Bytes heartbeat() { return frame(1, 0, 0); }

Bytes login(int32_t brokerId, std::string_view adapterText) {
    Bytes b = frame(5, 2, 126);
    putText(b, 7, kLoginUser, 31);
    putText(b, 39, kLoginUser, 31);
    wr32(&b[71], static_cast<uint32_t>(brokerId));
    putText(b, 75, kLoginHost, 7);
    b[91] = 0x00;
    b[92] = 0x01;
    putText(b, 93, adapterText, 19);
    return b;
}

Bytes versionList(std::string_view appName, std::string_view versionText) {
    Bytes b = frame(3, 64, 32);
    putText(b, 7, appName, 7);
    putText(b, 15, versionText, 15);
    wr32(&b[31], 0);
    wr32(&b[35], 20181201);
    return b;
}

Bytes fileList(std::string_view appName, std::string_view versionText, uint32_t echo, uint32_t date) {
    // Same layout as the version list request, with echo and date in the places where that one
    // sends 0 and 20181201.
    Bytes b = frame(4, 65, 32);
    putText(b, 7, appName, 7);
    putText(b, 15, versionText, 15);
    wr32(&b[31], echo);
    wr32(&b[35], date);
    return b;
}

Bytes versionReport(std::string_view appName, std::string_view fromText, std::string_view toText) {
    Bytes b = frame(6, 66, 49);
    putText(b, 7, appName, 7);
    putText(b, 15, fromText, 15);
    putText(b, 31, toText, 15);
    return b;
}

Bytes download(const DownloadArgs& args) {
    // The 281 payload bytes end at index 287, exactly where the downloaded length at 284 ends.
    Bytes b = frame(7, 3, 281);
    if (args.resume) b[7] = args.fileClass;
    putText(b, 8, args.name, kDownloadNameMax);
    // Without resume these arguments are ignored even when set, and the fields stay zero.
    if (args.resume) {
        std::memcpy(&b[264], args.md5.data(), args.md5.size());
        wr32(&b[280], args.size);
        wr32(&b[284], args.downloaded);
    }
    return b;
}

Bytes fileDone(uint32_t transferNo) {
    Bytes b = frame(8, 4, 5);
    wr32(&b[7], transferNo);
    b[11] = 0;
    return b;
}

std::optional<VersionPage> readVersionPage(const uint8_t* data, size_t length) {
    if (length < kVersionPageMin) return std::nullopt;
    VersionPage page;
    page.total = rd16(data);
    page.first = rd16(data + 2);
    page.count = rd16(data + 4);
    size_t at = kVersionPageMin;
    for (uint16_t i = 0; i < page.count; ++i) {
        // The offset never passes the length, so the subtraction cannot wrap. A cut-off entry ends
        // the loop but keeps those before it, so entries can be fewer than count.
        if (length - at < kVersionEntryHead) break;
        const uint8_t* e = data + at;
        const uint16_t trailing = rd16(e + 25);
        if (length - at - kVersionEntryHead < trailing) break;
        VersionEntry entry;
        entry.text = fieldText(e, 16);
        entry.echo = rd32(e + 16);
        entry.date = rd32(e + 20);
        entry.flag = e[24];
        page.entries.push_back(std::move(entry));
        // Entries vary in size: with 10 trailing bytes the next one starts 37 bytes further on.
        at += kVersionEntryHead + trailing;
    }
    return page;
}

std::optional<FilePage> readFilePage(const uint8_t* data, size_t length) {
    if (length < kFilePageMin) return std::nullopt;
    FilePage page;
    page.prefix = fieldText(data, 128);
    // With 128 to 133 bytes the counts are incomplete, so all three stay 0.
    if (length < kFilePageHead) return page;
    page.total = rd16(data + 128);
    page.first = rd16(data + 130);
    page.count = rd16(data + 132);
    // For 546 bytes, (546 - 134) / 156 gives 2 whole entries, so an announced count of 5 still
    // reads only 2.
    const size_t fit = (length - kFilePageHead) / kFileEntrySize;
    const size_t n = std::min<size_t>(page.count, fit);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = data + kFilePageHead + i * kFileEntrySize;
        FileEntry entry;
        entry.path = fieldText(e, 128);
        std::memcpy(entry.md5.data(), e + 128, 16);
        entry.fileTime = rd64(e + 144);
        entry.size = rd32(e + 152);
        page.entries.push_back(std::move(entry));
    }
    return page;
}

std::optional<FileInfo> readFileInfo(const uint8_t* data, size_t length) {
    if (length < kFileInfoSize || data[0] != kFileInfo) return std::nullopt;
    FileInfo info;
    info.transferNo = rd32(data + 1);
    info.fileClass = data[5];
    info.name = fieldText(data + 6, 256);
    std::memcpy(info.digest.data(), data + 262, 16);
    info.value64 = rd64(data + 278);
    info.size = rd32(data + 286);
    info.value32 = rd32(data + 290);
    return info;
}

std::optional<FileData> readFileData(const uint8_t* data, size_t length) {
    if (length < 11 || data[0] != kFileData) return std::nullopt;
    FileData chunk;
    chunk.transferNo = rd32(data + 1);
    chunk.offset = rd32(data + 5);
    chunk.length = rd16(data + 9);
    // The first check guarantees 11 bytes of head, so length - 11 cannot wrap. Bytes beyond the
    // announced chunk are ignored.
    if (chunk.length > kChunkMax || length - 11 < chunk.length) return std::nullopt;
    // Points into the caller's buffer without copying, so the chunk must be used before that
    // buffer is reused or freed.
    chunk.bytes = data + 11;
    return chunk;
}

std::string readMessage(const uint8_t* data, size_t length) {
    if (length < 2) return {};
    // Byte 0 is skipped; the text takes at most the next 512 bytes, and a shorter payload yields
    // what it has.
    return fieldText(data + 1, std::min<size_t>(length - 1, 512));
}

}  // namespace updwire
