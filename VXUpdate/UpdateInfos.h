#pragma once
// The records of an update: one entry of the server's version list, and one
// file of a release as listed, downloaded and installed. A file record is
// shared between the updater's list of all files and its list of files still
// to download; its fields change under the updater's list lock or on the
// updater's receive thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Include/VXFunctions.h"

class JValue;
class JObjMut;

// One entry of the version list.
struct UpdateVerInfo {
    Version version;
    std::string versionText;
    uint32_t echo = 0;  // only echoed back in the file-list request
    uint32_t date = 0;  // release date yyyymmdd
    uint8_t flag = 0;   // stored, not used
};

using UpdateVerInfoPtr = std::shared_ptr<UpdateVerInfo>;

class UpdateFileInfo {
public:
    using Digest = std::array<uint8_t, 16>;

    Version version;          // release that lists the file
    std::string prefix;       // precedes the path in the download request
    std::string path;         // relative to the installation root, '/'-separated
    Digest md5{};
    uint64_t fileTime = 0;    // Windows file time (100 ns since 1601)
    uint32_t size = 0;
    uint8_t fileClass = 0;
    uint32_t downloaded = 0;  // bytes written to the downloaded copy
    bool installed = false;

    // A server path made safe to join below a folder: backslashes become '/',
    // and an empty, absolute or drive path or one with a ".." or "." part is
    // refused (empty result).
    static std::string safeRelativePath(std::string_view serverPath);

    // downloaded ≥ size (downloaded > size is an "assert").
    bool isDownloaded() const;
    // The downloaded copy exists and its MD5 digest equals md5.
    bool checkFile(const std::string& updateFolder) const;
    // The file at path exists and its MD5 digest equals md5.
    static bool hasDigest(const std::string& path, const Digest& md5);
    // updateFolder/path, cached on first use.
    const std::string& localPath(const std::string& updateFolder) const;

    void setDownloadedLength(uint32_t length);
    // Starts the download again from 0 (an installed file here is an "assert").
    void clearDownloadInfo();
    // A class change of a file with downloaded bytes is an "assert".
    void setFileClass(uint8_t cls);

    // State-file object "u0".."u8"; fromJson gives false (and leaves a record)
    // for an entry whose path is not a safe relative path.
    void toJson(JObjMut& obj) const;
    bool fromJson(const JValue& obj);

private:
    mutable std::string m_localPath;
};

using UpdateFileInfoPtr = std::shared_ptr<UpdateFileInfo>;

// The order of the updater's file lists: byte-wise by path.
inline bool pathLess(const UpdateFileInfoPtr& a, const UpdateFileInfoPtr& b) { return a->path < b->path; }
