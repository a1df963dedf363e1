// The proxy settings dialog headless over the process-wide settings and
// "Proxy.json" of a fixture user folder: what it opens with, what "确定"
// stores, that "取消" changes nothing, and how the port field is read.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Login/DlgProxyConfigure.h"
#include "Include/VXFunctions.h"
#include "VXConfig/Paths.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Login/DialogDriver.h"

namespace {

namespace fs = std::filesystem;
using logintest::drive;

class ProxyDialog : public vxtest::UIFixture {
protected:
    ProxyDialog() {
        logintest::useInstallation(tmp.path());
        file = fs::path(PathConfig::getInstance().dirUserA()) / ProxyConfigure::kFileName;
    }
    // The process's proxy is the next test's as this one found it: a proxy
    // left switched on sends every later probe of a front to it.
    ~ProxyDialog() override {
        ProxyConfigure& proxy = ProxyConfigure::getInstance();
        proxy.setType(previous.type);
        proxy.setHost(to_wideFromUtf8(previous.host).c_str());
        proxy.setPort(previous.port);
        proxy.setUser(to_wideFromUtf8(previous.user).c_str());
        proxy.setPassword(to_wideFromUtf8(previous.password).c_str());
        proxy.setEnabled(previous.enabled);
    }
    // Stored settings, as a file written by an earlier run and loaded.
    void store(const std::string& json) {
        vxtest::writeFile(file, json);
        ASSERT_TRUE(ProxyConfigure::getInstance().load());
    }
    std::string fileText() const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const ProxyConfigure::Settings previous = ProxyConfigure::getInstance().getSettings();
    vxtest::TempDir tmp;
    fs::path file;
};

constexpr const char* kStored =
    R"({"Enable":false,"Type":5,"Host":"proxy.example","Port":1080,"User":"pu","Password":"pp"})";

TEST_F(ProxyDialog, AnUnknownStoredTypeOpensAsSocks5AndIsSavedAsTwo) {
    store(kStored);
    DlgProxyConfigure dlg(nullptr);
    EXPECT_EQ(dlg.checkedType(), ProxyConfigure::TypeSocks5);
    EXPECT_EQ(dlg.hostEdit().getText(), L"proxy.example");
    EXPECT_EQ(dlg.portEdit().getText(), L"1080");
    EXPECT_EQ(dlg.userEdit().getText(), L"pu");
    EXPECT_EQ(dlg.passwordEdit().getText(), L"pp");
    EXPECT_FALSE(dlg.enableSwitch().isChecked());
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                          logintest::shot(*hp, dlg, "proxy");
                                          dlg.enableSwitch().setChecked(true);
                                          dlg.okButton().onClicked();
                                      }});
    EXPECT_EQ(d.result, DlgResult::Yes);
    const ProxyConfigure::Settings s = ProxyConfigure::getInstance().getSettings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.type, ProxyConfigure::TypeSocks5);
    EXPECT_NE(fileText().find("\"Type\":2"), std::string::npos) << fileText();
    EXPECT_NE(fileText().find("\"Enable\":true"), std::string::npos) << fileText();
}

struct KindCase {
    int stored;
    const char* radio;
    int saved;
};

// Each stored kind checks its radio; each checked radio is saved as its kind.
TEST_F(ProxyDialog, KindsRoundTripThroughTheRadios) {
    const KindCase cases[] = {{0, "HTTP", 0}, {1, "SOCKS4", 1}, {2, "SOCKS5", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        store(R"({"Enable":true,"Type":)" + std::to_string(c.stored) + R"(,"Host":"h","Port":1})");
        DlgProxyConfigure dlg(nullptr);
        EXPECT_EQ(dlg.checkedType(), c.saved);
        // Another kind first, then the stored one again by its radio.
        VXButtonView& other = c.stored == 2 ? dlg.httpRadio() : dlg.socks5Radio();
        VXButtonView& mine = c.stored == 0 ? dlg.httpRadio() : c.stored == 1 ? dlg.socks4Radio() : dlg.socks5Radio();
        drive(*this, *hp, dlg, {[&] { other.onClicked(); }, [&] { mine.onClicked(); },
                                [&] { dlg.okButton().onClicked(); }});
        EXPECT_NE(fileText().find("\"Type\":" + std::to_string(c.saved)), std::string::npos) << fileText();
    }
}

TEST_F(ProxyDialog, CancelAfterEditsLeavesTheFileAndTheSettingsUnchanged) {
    store(kStored);
    const std::string before = fileText();
    DlgProxyConfigure dlg(nullptr);
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                          dlg.enableSwitch().setChecked(true);
                                          dlg.httpRadio().onClicked();
                                          dlg.hostEdit().setText(L"other");
                                          dlg.portEdit().setText(L"9");
                                          dlg.cancelButton().onClicked();
                                      }});
    EXPECT_EQ(d.result, DlgResult::Dismiss);
    EXPECT_EQ(fileText(), before);
    const ProxyConfigure::Settings s = ProxyConfigure::getInstance().getSettings();
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.host, "proxy.example");
    EXPECT_EQ(s.port, 1080);
}

struct PortCase {
    const wchar_t* text;
    int value;
};

// Leading digits count, other text reads 0; beyond 65535 the field is refused.
TEST(ProxyPort, TheFieldReadsItsLeadingDigits) {
    const PortCase cases[] = {{L"8080", 8080}, {L"8080abc", 8080}, {L"abc", 0}, {L"", 0},
                              {L"65535", 65535}, {L"65536", -1}, {L"99999999999", -1}, {L"0080", 80}};
    for (const auto& c : cases) EXPECT_EQ(DlgProxyConfigure::portValue(c.text), c.value) << to_utf8String(c.text);
}

TEST_F(ProxyDialog, APortWithLettersIsSavedAsItsNumber) {
    store(kStored);
    DlgProxyConfigure dlg(nullptr);
    drive(*this, *hp, dlg, {[&] {
              dlg.portEdit().setText(L"8080abc");
              dlg.okButton().onClicked();
          }});
    EXPECT_EQ(ProxyConfigure::getInstance().getSettings().port, 8080);
    EXPECT_NE(fileText().find("\"Port\":8080"), std::string::npos) << fileText();
}

// A port that cannot exist is refused with a box; the dialog stays open and
// nothing is written.
TEST_F(ProxyDialog, APortOver65535KeepsTheDialogOpenAndWritesNothing) {
    store(kStored);
    const std::string before = fileText();
    DlgProxyConfigure dlg(nullptr);
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                          dlg.portEdit().setText(L"65536");
                                          dlg.okButton().onClicked();
                                      }});
    EXPECT_EQ(d.result, 99);
    ASSERT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.boxes[0], to_utf8String(DlgProxyConfigure::kBadPort));
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(ProxyConfigure::getInstance().getSettings().port, 1080);
}

}  // namespace
