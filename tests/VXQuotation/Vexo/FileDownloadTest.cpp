// Server file downloads without a connection: where a requested name lands,
// which names of a wildcard set are taken, the chunk reply, the buffer of the
// announced size and the stamped save.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "VXQuotation/Vexo/QuoteFileDownLoad.h"
#include "support/TestSupport.h"

namespace {

// Checks the download code in the order a file passes through it: a name becomes a local path, a
// reply is split into head and data, chunks gather in a buffer, and the buffer is saved and
// stamped. Path and reply cases are pure calls on literals. Just the save test touches the disk,
// inside a temporary folder. The tests share no state, so they run in any order.
TEST(QuoteFiles, ARequestedNameLandsInsideItsFolderOrIsRefused) {
    const struct {
        const char* folder;
        const char* name;
        std::optional<std::string> path;
    } cases[] = {
        {"/d/cfg", "forex.ini", "/d/cfg/forex.ini"},
        {"/d/cfg/Block", "../block/block.ini", "/d/cfg/Block/block.ini"},
        {"/d/cfg/Block/", "..\\BLOCK\\1000.ini", "/d/cfg/Block//1000.ini"},
        {"/d/cfg", "sub/a.ini", "/d/cfg/sub/a.ini"},
        {"/d/cfg", "../block/block.ini", std::nullopt},
        {"/d/cfg/Block", "../block", std::nullopt},
        {"/d/cfg", "a/../../b", std::nullopt},
        {"/d/cfg", "/etc/passwd", std::nullopt},
        {"/d/cfg", "a//b", std::nullopt},
        {"/d/cfg", "", std::nullopt},
        {"", "a", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteFiles::localPath(c.folder, c.name), c.path) << c.folder << " " << c.name;
}

// The set is bound to the folder given first. A leading "../block/" is accepted because it names
// that same folder whatever its case, while "../other/" is refused. A plain "dir\\x.ini" is cut to
// its last part, and names with no usable last part give nullopt.
TEST(QuoteFiles, AWildcardSetNamesOnlyFilesOfItsFolder) {
    const struct {
        const char* name;
        std::optional<std::string> base;
    } cases[] = {
        {"1000.ini", "1000.ini"},           {"../block/1000.ini", "1000.ini"}, {"dir\\x.ini", "x.ini"},
        {"../x", std::nullopt},            {"../other/x.ini", std::nullopt},   {".", std::nullopt},
        {"", std::nullopt},                {"a/", std::nullopt},              {"a/..", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteFiles::serverBaseName("/d/cfg/Block", c.name), c.base) << c.name;
}

// Offsets used here: name in bytes 0 to 31, total from byte 32 with its low byte first, set flag
// at byte 56, data from byte 60.
TEST(FileChunkReply, TheHeadIsSixtyBytes) {
    // Zero filling ends the eight-byte name and leaves the upper bytes of total at 0, so one byte
    // is enough to write 5.
    std::string payload(60, '\0');
    std::memcpy(payload.data(), "name.ini", 8);
    payload[32] = 5;      // total
    payload[56] = 1;      // in a set
    payload += "abcde";
    auto reply = FileChunkReply::parse(reinterpret_cast<const uint8_t*>(payload.data()), 65);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->serverName, "name.ini");
    EXPECT_EQ(reply->total, 5u);
    EXPECT_TRUE(reply->inSet);
    EXPECT_EQ(reply->length, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->data), 5), "abcde");
    // A head without data is still a reply; one byte less is refused.
    EXPECT_TRUE(FileChunkReply::parse(reinterpret_cast<const uint8_t*>(payload.data()), 60));
    EXPECT_FALSE(FileChunkReply::parse(reinterpret_cast<const uint8_t*>(payload.data()), 59));
    // A name that fills all 32 bytes is read up to the field's end.
    std::memset(payload.data(), 'n', 32);
    EXPECT_EQ(FileChunkReply::parse(reinterpret_cast<const uint8_t*>(payload.data()), 60)->serverName.size(), 32u);
}

TEST(QuoteFileDownLoad, ChunksFillTheAnnouncedSizeAndNoMore) {
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QuoteFileDownLoad d("f", "/tmp");
    // The return value means "send more": 4 of 10 bytes gives true. It turns false both on
    // completion and on failure, so a caller needs isComplete() or getErrorCode() to tell them
    // apart.
    EXPECT_TRUE(d.onRecvData(data, 4, 10));
    EXPECT_FALSE(d.isComplete());
    EXPECT_FALSE(d.onRecvData(data + 4, 6, 10));
    EXPECT_TRUE(d.isComplete());
    EXPECT_EQ(d.getErrorCode(), 0u);
    EXPECT_EQ(d.getBuffer(), std::vector<uint8_t>(data, data + 10));

    QuoteFileDownLoad past("f", "/tmp");
    EXPECT_TRUE(past.onRecvData(data, 4, 9));
    EXPECT_FALSE(past.onRecvData(data + 4, 6, 9));  // one byte past the announced size
    EXPECT_FALSE(past.isComplete());
    EXPECT_EQ(past.getErrorCode(), uint32_t(QRE_PROTOCOL));

    QuoteFileDownLoad over("f", "/tmp");
    // The announced size is judged before anything is stored, hence the empty buffer below. The
    // limit itself is still accepted.
    EXPECT_FALSE(over.onRecvData(data, 4, QuoteFiles::kMaxFileSize + 1));
    EXPECT_EQ(over.getErrorCode(), uint32_t(QRE_PROTOCOL));
    EXPECT_TRUE(over.getBuffer().empty());
    QuoteFileDownLoad atCap("f", "/tmp");
    EXPECT_TRUE(atCap.onRecvData(data, 4, QuoteFiles::kMaxFileSize));
}

TEST(QuoteFiles, ASavedFileReplacesTheOldOneWithTheServersTime) {
    vxtest::TempDir dir;
    const std::string path = (dir / "f.ini").string();
    // The old content is longer than the new, so a save that failed to truncate would leave
    // trailing letters. The unnamed stream closes at the end of this statement, before the save
    // begins.
    std::ofstream(path) << std::string(100, 'o');
    const std::string data = "new";
    ASSERT_TRUE(QuoteFiles::saveFile(reinterpret_cast<const uint8_t*>(data.data()), 3, 20250102, 93015, path));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    const auto stamp = QuoteFiles::localStamp(path);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 3u);
    EXPECT_EQ(stamp->date, 20250102u);
    // The time is packed as hours, minutes and seconds: 93015 is 09:30:15.
    EXPECT_EQ(stamp->time, 93015u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.str()), {}), 1);
    // A missing folder is not created; the save reports false.
    EXPECT_FALSE(QuoteFiles::saveFile(reinterpret_cast<const uint8_t*>(data.data()), 3, 20250102, 93015,
                                      (dir / "missing" / "f.ini").string()));
    EXPECT_FALSE(QuoteFiles::localStamp((dir / "none").string()));
}

}  // namespace
