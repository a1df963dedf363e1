// The monitor list for windows that place themselves per monitor.
#include "UITestSupport.h"
#include "VXCtrl/VXMonitors.h"

namespace {

class MonitorListTest : public vxtest::UIFixture {};

TEST_F(MonitorListTest, EveryMonitorWithItsDpiAppended) {
    MonitorInfo left{RECT{-1920, 0, 0, 1080}, RECT{-1920, 0, 0, 1040}, 144, false};
    MonitorInfo main{RECT{0, 0, 2560, 1440}, RECT{0, 0, 2560, 1400}, 0, true};  // no DPI reported
    hp->setMonitors({left, main});
    std::vector<MonitorInfo> list(1);  // the caller's list keeps what it had
    collectMonitors(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].rcMonitor.left, -1920);
    EXPECT_EQ(list[1].dpi, 144u);
    EXPECT_EQ(list[2].rcMonitor.right, 2560);
    EXPECT_EQ(list[2].dpi, 96u);
}

}  // namespace
