// The account report window on WebKitGTK under the X server against the fake
// report program: the program's answer is shown under the program's address,
// so that its relative style sheet is asked of the program itself. A picture
// of the window goes to the build tree's golden-out folder for review.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Include/VXTiming.h"
#include "TradeUI/WebView/DlgWebAmsData.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/web/WebKitFixture.h"
#include "tools/sim/amsdata/SimAmsData.h"

namespace {

namespace fs = std::filesystem;

class AmsDataWebTest : public vxtest::WebKitFixture {};

TEST_F(AmsDataWebTest, ReportPageAsksTheProgramForItsStyleSheet) {
    vxtest::TempDir folder;
    fs::create_directories(folder / "ams-data");
    fs::create_symlink(SIM_AMSDATA_RELEASE, folder / "ams-data" / "release");
    AmsDataProgram::setBaseFolder(folder.str());
    // A sanitized program on a loaded machine may take seconds to listen.
    const TimingProfile saved = TimingProfile::getInstance();
    TimingProfile::getInstance().amsDataStartWait = std::chrono::seconds(30);
    {
        DlgWebAmsData dlg;
        dlg.startHelper(nullptr, nullptr);
        ASSERT_TRUE(dlg.getHWND());
        CTP_677::CThostFtdcCFMMCTradingAccountTokenField token{};
        std::strcpy(token.ParticipantID, "9999");
        std::strcpy(token.AccountID, "u1");
        token.KeyID = 1;
        std::strcpy(token.Token, "SIMTOKEN0001");
        dlg.requestReport(token);
        const fs::path sheet = folder / "ams-data" / "request-2.txt";
        ASSERT_TRUE(pumpEventsUntil([&] { return fs::exists(sheet); })) << "the page never asked for its sheet";
        std::ifstream in(sheet, std::ios::binary);
        const auto r = vxsim::parseAmsRequest(std::string((std::istreambuf_iterator<char>(in)), {}));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->method, "GET");
        EXPECT_EQ(r->path, "/report.css");
        // A moment for the page to draw, then its picture for review.
        pumpUntil([&] {
            app->uiThread().processEvents();
            return false;
        }, std::chrono::milliseconds(500));
        RECT rc{};
        UIPlatform::get().getWindowRect(dlg.getHWND(), &rc);
        if (GdkPixbuf* shot = screenshot(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top)) {
            fs::create_directories(VX_SHOT_OUT);
            gdk_pixbuf_save(shot, (std::string(VX_SHOT_OUT) + "/report-page.png").c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
        dlg.destroyWnd();
    }
    AmsDataProgram::setBaseFolder({});
    TimingProfile::getInstance() = saved;
}

}  // namespace
