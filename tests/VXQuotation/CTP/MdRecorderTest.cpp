// The market-data capture writer: record layout, the diagnostics switch and
// the masking of proxy credentials.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VXQuotation/CTP/MdRecorder.h"
#include "VXQuotation/CatalogueServices.h"
#include "support/SavedCatalogueServices.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

std::string le(uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return out;
}

}  // namespace

TEST_F(CatalogTest, WithoutDiagnosticsNoCaptureFolderIsMade) {
    MdRecorder recorder;
    recorder.open();
    EXPECT_FALSE(recorder.isOpen());
    recorder.writeEvent(&recorder, MdRecorder::kRelease);
    for (const auto& entry : std::filesystem::directory_iterator(PathConfig::getInstance().dirLogA()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("MD_")) << entry.path();
}

// Two recorders opened within one second of one process share the file: the
// second appends.
TEST_F(CatalogTest, CapturesOfOneSecondShareTheirFile) {
    const vxtest::SavedCatalogueServices services(&CatalogueServices::diagnosticsMode);
    CatalogueServices::update([](CatalogueServices& s) { s.diagnosticsMode = [] { return true; }; });
    // Opens that straddle a second (a loaded machine) are made again, their
    // files gone, so the case always runs: a few tries find one second.
    const std::filesystem::path logs = PathConfig::getInstance().dirLogA();
    std::unique_ptr<MdRecorder> first, next;
    for (int tries = 0; tries < 10 && !next; ++tries) {
        first = std::make_unique<MdRecorder>();
        next = std::make_unique<MdRecorder>();
        const auto second = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        first->open();
        next->open();
        if (std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) == second) break;
        first.reset();
        next.reset();
        for (const auto& day : std::filesystem::directory_iterator(logs)) std::filesystem::remove_all(day.path());
    }
    ASSERT_TRUE(next) << "no two opens within one second in 10 tries";
    ASSERT_TRUE(first->isOpen());
    first->writeEvent(reinterpret_cast<const void*>(0x10), MdRecorder::kFrontConnected);
    next->writeEvent(reinterpret_cast<const void*>(0x20), MdRecorder::kFrontDisconnected);
    std::filesystem::path file;
    for (const auto& day : std::filesystem::directory_iterator(PathConfig::getInstance().dirLogA()))
        for (const auto& f : std::filesystem::directory_iterator(day.path())) file = f.path();
    EXPECT_EQ(vxtest::readFile(file), le(0x10, 8) + "\x04" + le(0x20, 8) + "\x05");
}

// A subscription of three ids: the 9-byte header with code 6, count 3, then
// the ids each followed by a zero byte; a block carries its 16-bit length.
TEST(MdRecorder, ListsAndBlocksAreWrittenAsSpecified) {
    vxtest::TempDir dir;
    const std::string path = dir.str() + "/capture";
    MdRecorder recorder;
    recorder.openFile(path);
    char a[] = "rb2505", b[] = "m2505", c[] = "IF2503";
    char* ids[] = {a, b, c};
    const void* instance = reinterpret_cast<const void*>(0x1122334455667788ull);
    recorder.writeList(instance, MdRecorder::kSubscribe, ids, 3);
    const char block[4] = {'x', 0, 'y', 0};
    recorder.writeBlock(instance, MdRecorder::kRspSub, block, sizeof block);
    const std::string id = le(0x1122334455667788ull, 8);
    EXPECT_EQ(vxtest::readFile(path), id + "\x06" + le(3, 2) + std::string("rb2505\0m2505\0IF2503\0", 20) + id +
                                          "\x08" + le(4, 2) + std::string(block, 4));
}

TEST(MdRecorder, ProxyCredentialsAreMaskedInTheCapturedAddress) {
    struct Case {
        const char* address;
        const char* captured;
    } cases[] = {
        {"tcp://10.0.0.1:41213", "tcp://10.0.0.1:41213"},
        {"socks5://10.0.0.1:41213/alice:s3cret@192.168.1.2:1080", "socks5://10.0.0.1:41213/***@192.168.1.2:1080"},
        {"socks4://10.0.0.1:41213/alice:@192.168.1.2:1080", "socks4://10.0.0.1:41213/***@192.168.1.2:1080"},
        {"socks5://10.0.0.1:41213/:@127.0.0.1:3080", "socks5://10.0.0.1:41213/***@127.0.0.1:3080"},
        // A password holding '@' is masked whole: the proxy follows the last '@'.
        {"socks5://10.0.0.1:41213/bob:p@ss@192.168.1.2:1080", "socks5://10.0.0.1:41213/***@192.168.1.2:1080"},
        {"socks5://10.0.0.1:41213", "socks5://10.0.0.1:41213"},
    };
    for (const Case& c : cases) {
        char buffer[MdRecorder::kAddressBuffer] = {};
        std::strncpy(buffer, c.address, sizeof buffer - 1);
        MdRecorder::maskProxyCredentials(buffer);
        EXPECT_STREQ(buffer, c.captured) << c.address;
        EXPECT_EQ(buffer[sizeof buffer - 1], 0);
    }
}
