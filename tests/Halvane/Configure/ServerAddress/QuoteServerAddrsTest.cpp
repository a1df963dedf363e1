/*
 * Tests how the quote server list is read from XML: which elements give an entry, in what order,
 * which parts are skipped, and which of two files is used. The texts below are written to a
 * temporary directory, loaded through loadFiles() and flattened by entries() into plain hosts and
 * ports for comparison. The fallback test keeps one list through all its cases, so what one case
 * leaves is where the next begins.
 */
#include <gtest/gtest.h>

#include <string>

#include "Halvane/Configure/ServerAddress/QuoteServerAddrs.h"
#include "support/TestSupport.h"

namespace {

// Each fault stands beside valid neighbours, so the walk has to go on after it. A missing port or
// PushPort is allowed and gives 0. c2 sits in a second Servers list of its group and is left out
// without an assert record, since only the first list is read.
const char* kFull = R"(<?xml version="1.0" encoding="utf-8"?>
<Root>
  <Service type="RTData">
    <CloudService category="Public">
      <ClusterGroup>
        <Cluster><Name>A</Name><Servers>
          <Server><Name>a1</Name><Address port="7709">10.0.0.1</Address><PushPort port="7710"/></Server>
          <Server><Name>a2</Name><Address>10.0.0.2</Address></Server>
          <Server><Address port="1">10.0.0.99</Address></Server>
        </Servers></Cluster>
        <Cluster><Name>no servers</Name></Cluster>
      </ClusterGroup>
    </CloudService>
    <CloudService category="Private">
      <ClusterGroup><Cluster><Name>P</Name><Servers>
        <Server><Name>p1</Name><Address port="8000">10.0.1.1</Address><PushPort port="8001"/></Server>
      </Servers></Cluster></ClusterGroup>
    </CloudService>
    <CloudService category="Other">
      <ClusterGroup><Cluster><Name>X</Name><Servers>
        <Server><Name>x</Name><Address port="1">10.9.9.9</Address></Server>
      </Servers></Cluster></ClusterGroup>
    </CloudService>
    <CustomServers>
      <ServerGroup>
        <Servers><Server><Name>c1</Name><Address port="9000">custom.host</Address></Server></Servers>
        <Servers><Server><Name>c2</Name><Address port="9001">second.list</Address></Server></Servers>
      </ServerGroup>
    </CustomServers>
  </Service>
  <Service type="History">
    <CustomServers><ServerGroup><Servers>
      <Server><Name>h</Name><Address port="1">10.8.8.8</Address></Server>
    </Servers></ServerGroup></CustomServers>
  </Service>
</Root>)";

// Its one host does not occur in kFull, so the first host of the list tells which file was loaded.
const char* kOther = R"(<Root><Service type="RTData"><CustomServers><ServerGroup><Servers>
  <Server><Name>i</Name><Address port="7000">installed.host</Address></Server>
</Servers></ServerGroup></CustomServers></Service></Root>)";

struct Entry {
    std::string host;
    int port;
    int push;
};

// The cast leaves out entries that are not QuoteServerAddress, so an entry of another type shows
// up as a list that is too short.
std::vector<Entry> entries(const QuoteServerAddrs& list) {
    std::vector<Entry> out;
    for (const auto& e : list.getServers()) {
        auto* a = dynamic_cast<QuoteServerAddress*>(e.get());
        if (a) out.push_back({a->getAddress(), a->getPort(), a->getPushPort()});
    }
    return out;
}

}  // namespace

TEST(QuoteServerAddrs, WalksTheFileAsSpecifiedSkippingFaultyParts) {
    vxtest::TempDir dir;
    vxtest::writeFile(dir / "PublicZEZAV.xml", kFull);
    QuoteServerAddrs list;
    vxtest::AssertCounter asserts;
    // The null second path leaves no copy to fall back on: success must come from the first file.
    ASSERT_TRUE(list.loadFiles((dir / "PublicZEZAV.xml").c_str(), nullptr));
    const auto got = entries(list);
    const std::vector<std::tuple<std::string, int, int>> want = {
        {"10.0.0.1", 7709, 7710}, {"10.0.0.2", 0, 0}, {"10.0.1.1", 8000, 8001}, {"custom.host", 9000, 0}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].host, std::get<0>(want[i]));
        EXPECT_EQ(got[i].port, std::get<1>(want[i]));
        EXPECT_EQ(got[i].push, std::get<2>(want[i]));
    }
    // Server without Name, Cluster without Servers, category "Other",
    // Service "History": one record each.
    EXPECT_EQ(asserts.delta(), 4u);
}

TEST(QuoteServerAddrs, FallsBackToTheInstalledCopyAndFailsWhenNoneParses) {
    vxtest::TempDir dir;
    const auto downloaded = dir / "cache.xml";
    const auto installed = dir / "installed.xml";
    vxtest::writeFile(installed, kOther);
    // The two failing cases expect "installed.host" because the case before them left it in this
    // list, so the order of the table matters. A list made anew for each case would be empty
    // there.
    QuoteServerAddrs list;

    struct Case {
        const char* name;
        const char* downloadedText;  // null: no file
        bool installedPresent;
        bool ok;
        const char* firstHost;  // the list afterwards
    } cases[] = {
        {"downloaded copy wins", kFull, true, true, "10.0.0.1"},
        {"no downloaded copy", nullptr, true, true, "installed.host"},
        {"downloaded copy malformed", "<Root><Service", true, true, "installed.host"},
        {"downloaded copy without Root", "<Other/>", true, true, "installed.host"},
        {"neither parses: false, list kept", "<Root", false, false, "installed.host"},
        {"neither present: false, list kept", nullptr, false, false, "installed.host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case with a null text would find the file of the case before. Removing a
        // file that does not exist is no error.
        std::filesystem::remove(downloaded);
        if (c.downloadedText) vxtest::writeFile(downloaded, c.downloadedText);
        const std::string inst = c.installedPresent ? installed.string() : (dir / "missing.xml").string();
        EXPECT_EQ(list.loadFiles(downloaded.c_str(), inst.c_str()), c.ok);
        const auto got = entries(list);
        // front() of an empty vector is undefined, so an empty list has to end the test here.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().host, c.firstHost);
    }
}

TEST(QuoteServerAddrs, BaseEntryHasNoPushPort) {
    vxtest::AssertCounter asserts;
    QuoteServerAddressBase base;
    // The base answers 0 but records the call, so code that wants a push port has to hold the
    // derived type, as entries() does through its cast.
    EXPECT_EQ(base.getPushPort(), 0);
    EXPECT_EQ(asserts.delta(), 1u);
}
