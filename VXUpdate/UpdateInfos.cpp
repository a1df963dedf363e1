/*
 * Converts the record of one release file to and from the state file's JSON and checks copies on
 * disk against the record's digest. fromJson sends the stored path through safeRelativePath again
 * and gives false when nothing is left of it, so the caller can drop the entry. checkFile builds
 * the path with localPath and lets hasDigest read the whole file; no result is kept between calls.
 */
#include "VXUpdate/UpdateInfos.h"

#include <cstdio>
#include <vector>

#include "Include/VXLog.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "VXUtility/MD5/MD5.h"

// One bad part refuses the whole path, nothing is repaired: "a\b.dll" becomes "a/b.dll", but
// "a//b" has an empty part and gives an empty result.
std::string UpdateFileInfo::safeRelativePath(std::string_view serverPath) {
    std::string path(serverPath);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || path.front() == '/' || (path.size() >= 2 && path[1] == ':')) return {};
    size_t start = 0;
    // The <= lets the loop see the empty part after a final slash: for "a/" start reaches 2, the
    // size, and the path is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        start = end + 1;
    }
    return path;
}

bool UpdateFileInfo::isDownloaded() const {
    if (downloaded > size) VX_ASSERT_FAIL();
    return downloaded >= size;
}

bool UpdateFileInfo::checkFile(const std::string& updateFolder) const { return hasDigest(localPath(updateFolder), md5); }

bool UpdateFileInfo::hasDigest(const std::string& path, const Digest& md5) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    MD5 digest;
    std::vector<char> chunk(65536);
    size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) digest.update(chunk.data(), got);
    // fread gives 0 at the end and on an error alike, so ferror has to be asked, and before
    // fclose.
    const bool readOk = !std::ferror(file);
    std::fclose(file);
    return readOk && digest.final() == md5;
}

const std::string& UpdateFileInfo::localPath(const std::string& updateFolder) const {
    // The first call fixes the result: a different folder or a path changed later has no effect on
    // it.
    if (m_localPath.empty()) m_localPath = updateFolder + "/" + path;
    return m_localPath;
}

void UpdateFileInfo::setDownloadedLength(uint32_t length) {
    if (length > size) VX_ASSERT_FAIL();
    downloaded = length;
}

// Resets the counter only; a copy on disk is left for the caller to remove.
void UpdateFileInfo::clearDownloadInfo() {
    if (installed) VX_ASSERT_FAIL();
    downloaded = 0;
}

void UpdateFileInfo::setFileClass(uint8_t cls) {
    if (downloaded > 0 && cls != fileClass) VX_ASSERT_FAIL();
    fileClass = cls;
}

void UpdateFileInfo::toJson(JObjMut& obj) const {
    obj.addStr("u0", prefix);
    obj.addStr("u1", path);
    obj.addUInt("u4", size);
    obj.addUInt("u5", downloaded);
    obj.addStr("u7", version.toStringA());
    obj.addBool("u6", installed);
    obj.addInt("u8", fileClass);
    // Low half first, then high, the order in which fromJson joins them again.
    JArrMut times = obj.addArr("u3");
    times.addUInt(static_cast<uint32_t>(fileTime));
    times.addUInt(static_cast<uint32_t>(fileTime >> 32));
    obj.addStr("u2", MD5::toHex(md5));
}

namespace {

// A value that is no unsigned number or exceeds 32 bits reads as 0 instead of being cut to its low
// bits.
uint32_t u32Member(const JValue& obj, const char* key) {
    const JValue v = obj.get(key);
    return v.isUInt() && v.toUInt() <= UINT32_MAX ? static_cast<uint32_t>(v.toUInt()) : 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool UpdateFileInfo::fromJson(const JValue& obj) {
    const JValue u7 = obj.get("u7");
    version = Version::fromString(u7.isStr() ? u7.toStr() : "0.0.0.0");
    const JValue u0 = obj.get("u0");
    prefix = u0.isStr() ? u0.toStr() : "";
    const JValue u1 = obj.get("u1");
    path = safeRelativePath(u1.isStr() ? u1.toStr() : "");
    size = u32Member(obj, "u4");
    downloaded = u32Member(obj, "u5");
    const JValue u6 = obj.get("u6");
    installed = u6.isBool() && u6.toBool();
    const JValue u8 = obj.get("u8");
    fileClass = u8.isInt() ? static_cast<uint8_t>(u8.toInt()) : 0;
    const JValue u3 = obj.get("u3");
    if (u3.isArr()) {
        const JArr times(u3);
        const JValue low = times[0];
        const JValue high = times[1];
        const uint64_t lo = low.isUInt() ? low.toUInt() & 0xFFFFFFFFu : 0;
        const uint64_t hi = high.isUInt() ? high.toUInt() & 0xFFFFFFFFu : 0;
        fileTime = (hi << 32) | lo;
    }
    md5.fill(0);
    const JValue u2 = obj.get("u2");
    const std::string_view hex = u2.isStr() ? u2.toUtf8() : std::string_view();
    // Reads two digits per byte: "1fA0" gives 0x1f, 0xa0 and leaves the other 14 bytes 0. Digits
    // beyond 32 are ignored, and a bad digit ends the loop with the earlier bytes kept.
    for (size_t i = 0; i < md5.size() && 2 * i + 1 < hex.size(); ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            VX_ASSERT_FAIL();
            break;
        }
        md5[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (path.empty()) {
        VXLOG_ERR("state file: a file entry without a safe relative path is dropped");
        return false;
    }
    return true;
}
