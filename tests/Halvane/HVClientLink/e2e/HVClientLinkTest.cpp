// The sibling link against the simulated sibling program on loopback, with
// the link's time-outs shortened: the announcements, the checks, selections
// in both directions, silence and refusal, and datagrams that are not the
// sibling's.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Halvane/Configure/Configs.h"
#include "Halvane/HVClientLink/HVClientLink.h"
#include "support/TestSupport.h"
#include "Include/VXTiming.h"
#include "VXQuotation/CodeInfos.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "tools/sim/sibling/SimSibling.h"

namespace {

using namespace std::chrono_literals;
using simsibling::SimSibling;

// The link's receive time-out and silence, shortened: 100 ms stands for 10 s.
constexpr auto kTick = 100ms;

class ShortLinkTimings {
public:
    ShortLinkTimings() : m_saved(TimingProfile::getInstance()) {
        TimingProfile::getInstance().linkReceiveTimeout = kTick;
        TimingProfile::getInstance().linkSilence = kTick;
    }
    ~ShortLinkTimings() { TimingProfile::getInstance() = m_saved; }

private:
    TimingProfile m_saved;
};

std::string tag(const SimSibling::Received& r) { return r.bytes.substr(0, 4); }

size_t countTag(const SimSibling& s, const char* t) {
    size_t n = 0;
    for (const auto& r : s.received())
        if (tag(r) == t) ++n;
    return n;
}

template <class F>
bool waitUntil(F&& cond, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        EXPECT_TRUE(sibling.start());
        rb = CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410"));
        spread = CodeInfos::getInstance().getTradeCodeKey(std::string_view("!A00000001"));
    }
    // A link to the simulator whose selections are recorded.
    std::unique_ptr<HVClientLink> makeLink() {
        return std::make_unique<HVClientLink>(sibling.port(), [this](uint32_t group, const CodeKey& key) {
            std::lock_guard lock(m_lock);
            selected.emplace_back(group, key);
        });
    }
    std::vector<std::pair<uint32_t, CodeKey>> selections() {
        std::lock_guard lock(m_lock);
        return selected;
    }
    // Starts the link and waits until the sibling accepted it.
    std::unique_ptr<HVClientLink> acceptedLink() {
        auto link = makeLink();
        EXPECT_TRUE(link->start());
        EXPECT_TRUE(waitUntil([&] { return link->isAccepted(); }));
        return link;
    }

    ShortLinkTimings timings;
    SimSibling sibling;
    CodeKey rb, spread;
    std::mutex m_lock;
    std::vector<std::pair<uint32_t, CodeKey>> selected;
};

// Without an answer: one 7-byte "LOG|" at start, another after each time-out.
TEST_F(LinkTest, WithoutAnAnswerTheLinkAnnouncesItselfOnEveryTimeOut) {
    sibling.setSilent(true);
    auto link = makeLink();
    ASSERT_TRUE(link->start());
    ASSERT_TRUE(sibling.waitReceived(1, 1000));
    const auto first = sibling.received()[0];
    EXPECT_EQ(first.bytes, std::string("LOG|\x38\x5B\x01", 7));
    EXPECT_EQ(first.fromPort, link->localPort());
    // One more per time-out: a few within a few ticks, never a burst.
    std::this_thread::sleep_for(kTick * 4 + kTick / 2);
    const size_t logs = countTag(sibling, "LOG|");
    EXPECT_GE(logs, 3u);
    EXPECT_LE(logs, 6u);
    EXPECT_FALSE(link->isAccepted());
    link->stop();
}

// After "ACP|" 5: a check with 5 is answered and nothing else happens; a
// check with 6 is answered too (and writes a diagnostic record).
TEST_F(LinkTest, ChecksAreAnsweredWhatEverTheirId) {
    auto link = acceptedLink();
    EXPECT_EQ(link->ownId(), 5u);
    sibling.clearReceived();
    ASSERT_TRUE(sibling.sendChk(5));
    ASSERT_TRUE(waitUntil([&] { return countTag(sibling, "ASR|") == 1; }));
    vxtest::AssertCounter records;
    ASSERT_TRUE(sibling.sendChk(6));
    ASSERT_TRUE(waitUntil([&] { return countTag(sibling, "ASR|") == 2; }));
    EXPECT_EQ(records.delta(), 1u) << "a check of another id is answered and recorded";
    for (const auto& r : sibling.received()) {
        if (tag(r) == "ASR|") EXPECT_EQ(r.bytes.size(), 4u);
    }
    EXPECT_TRUE(link->isAccepted());
    EXPECT_EQ(link->ownId(), 5u);
    EXPECT_TRUE(selections().empty());
}

// The terminal's selection goes out only while accepted: 65 bytes with the
// trade code from byte 16.
TEST_F(LinkTest, ASelectionIsSentOnlyWhileAccepted) {
    auto link = acceptedLink();
    sibling.clearReceived();
    link->sendCodeKey(rb);
    ASSERT_TRUE(waitUntil([&] { return countTag(sibling, "COD|") == 1; }));
    const std::string bytes = sibling.received().back().bytes;
    ASSERT_EQ(bytes.size(), 65u);
    EXPECT_EQ(bytes.substr(16, 7), std::string("rb2410\0", 7));
    // "ERR|": refused, no longer accepted.
    ASSERT_TRUE(sibling.sendErr());
    EXPECT_TRUE(waitUntil([&] { return !link->isAccepted(); }));
}

// Longer silence than allowed after "ACP|": the next time-out announces
// again, and the link is not accepted until the next "ACP|".
TEST_F(LinkTest, SilenceAfterAcceptanceAnnouncesAgainAndStopsSelections) {
    auto link = acceptedLink();
    sibling.setSilent(true);
    sibling.clearReceived();
    ASSERT_TRUE(waitUntil([&] { return !link->isAccepted(); }));
    ASSERT_TRUE(waitUntil([&] { return countTag(sibling, "LOG|") >= 1; }));
    sibling.setSilent(false);
    EXPECT_TRUE(waitUntil([&] { return link->isAccepted(); }));
}

// A peer selection selects in group 0: the first text when it resolves, else
// the second; a text that fills its field is read within it.
TEST_F(LinkTest, APeerSelectionTakesTheFirstKnownText) {
    auto link = acceptedLink();
    ASSERT_TRUE(sibling.sendCod("unknown-code", "rb2410"));
    ASSERT_TRUE(sibling.sendCod("!A00000001", "rb2410"));
    ASSERT_TRUE(sibling.sendCod("", ""));
    ASSERT_TRUE(waitUntil([&] { return selections().size() == 3; }));
    const auto got = selections();
    EXPECT_EQ(got[0].first, HVClientLink::kLinkedGroup);
    EXPECT_TRUE(CodeKey::isSameCode(got[0].second, rb));
    EXPECT_TRUE(CodeKey::isSameCode(got[1].second, spread));
    // Nothing resolved: the group clears its selection.
    EXPECT_TRUE(got[2].second.empty());
}

// Bad input: wrong lengths, unknown tags, a quote datagram, a check before
// acceptance; none selects anything, and the link keeps working.
TEST_F(LinkTest, BadDatagramsChangeNothing) {
    sibling.setSilent(true);
    auto link = makeLink();
    ASSERT_TRUE(link->start());
    ASSERT_TRUE(sibling.waitReceived(1, 1000));
    // A check before "ACP|" is answered; the link stays unaccepted.
    ASSERT_TRUE(sibling.sendChk(5));
    ASSERT_TRUE(waitUntil([&] { return countTag(sibling, "ASR|") == 1; }));
    EXPECT_FALSE(link->isAccepted());
    std::string cod65(65, '\0'), cod67(67, '\0');
    cod65.replace(0, 4, "COD|");
    cod67.replace(0, 4, "COD|");
    cod65.replace(16, 6, "rb2410");
    cod67.replace(16, 6, "rb2410");
    ASSERT_TRUE(sibling.sendRaw(cod65));
    ASSERT_TRUE(sibling.sendRaw(cod67));
    ASSERT_TRUE(sibling.sendRaw("XYZ|1234"));
    ASSERT_TRUE(sibling.sendRaw(std::string("QTE|") + std::string(184, 'q')));
    ASSERT_TRUE(sibling.sendRaw(std::string("ACP|\x09", 5)));  // short: no id taken
    ASSERT_TRUE(sibling.sendCod("rb2410", ""));  // a good one last, to know the rest were read
    ASSERT_TRUE(waitUntil([&] { return selections().size() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(selections().size(), 1u);
    EXPECT_FALSE(link->isAccepted());
    EXPECT_EQ(link->ownId(), HVClientLink::kInitialId);
}

// Only 127.0.0.1 at the sibling's port speaks to the link: a datagram from
// another port, or from another address at the sibling's port, is not read.
TEST_F(LinkTest, DatagramsFromAnotherPortOrHostAreIgnored) {
    sibling.setSilent(true);
    auto link = makeLink();
    ASSERT_TRUE(link->start());
    ASSERT_TRUE(sibling.waitReceived(1, 1000));
    struct Sender {
        const char* name;
        uint32_t address;
        uint16_t port;
    };
    const Sender senders[] = {
        {"another port", INADDR_LOOPBACK, 0},
        {"another host", INADDR_LOOPBACK + 1, sibling.port()},  // 127.0.0.2
    };
    for (const Sender& from : senders) {
        SCOPED_TRACE(from.name);
        const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(from.address);
        at.sin_port = htons(from.port);
        ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(link->localPort());
        const std::string acp("ACP|\x07\0\0\0", 8);
        ASSERT_EQ(::sendto(other, acp.data(), acp.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 8);
        std::string cod(66, '\0');
        cod.replace(0, 4, "COD|");
        cod.replace(16, 6, "rb2410");
        ASSERT_EQ(::sendto(other, cod.data(), cod.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 66);
        ::close(other);
        std::this_thread::sleep_for(kTick);
        EXPECT_FALSE(link->isAccepted());
        EXPECT_TRUE(selections().empty());
    }
}

// Another program on this machine sending to the link every 50 ms: empty,
// tagged and 64 KiB datagrams, none read.
class OtherSender {
public:
    explicit OtherSender(uint16_t to) : m_socket(::socket(AF_INET, SOCK_DGRAM, 0)) {
        m_to.sin_family = AF_INET;
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_to.sin_port = htons(to);
        m_thread = std::thread([this] {
            const std::string datagrams[] = {std::string(), std::string("ACP|\x07\0\0\0", 8), std::string(65507, 'q')};
            for (size_t i = 0; !m_stop.load(); ++i) {
                const std::string& d = datagrams[i % 3];
                if (::sendto(m_socket, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&m_to), sizeof m_to) ==
                    static_cast<ssize_t>(d.size()))
                    ++m_sent;
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    ~OtherSender() {
        m_stop.store(true);
        m_thread.join();
        ::close(m_socket);
    }
    size_t sent() const { return m_sent.load(); }

private:
    int m_socket;
    sockaddr_in m_to{};
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_sent{0};
    std::thread m_thread;
};

// A peer that stops answering is dropped by the clock, though another
// program's datagrams keep waking the link; the log names those datagrams
// once, not once each.
TEST_F(LinkTest, ASilentPeerIsDroppedWhileAnotherProgramSends) {
    vxtest::LogCapture log;
    auto link = acceptedLink();
    OtherSender other(link->localPort());
    ASSERT_TRUE(waitUntil([&] { return other.sent() >= 3; }));
    sibling.setSilent(true);
    sibling.clearReceived();
    // Bounded: without the clock the link stays accepted as long as the
    // other program sends.
    ASSERT_TRUE(waitUntil([&] { return !link->isAccepted(); }, 20 * kTick));
    ASSERT_TRUE(waitUntil([&] { return countTag(sibling, "LOG|") >= 1; }, 20 * kTick));
    EXPECT_EQ(link->ownId(), 5u) << "another program's \"ACP|\" was read";
    EXPECT_EQ(log.count("not from the sibling ignored"), 1u) << log.text();
    sibling.setSilent(false);
    EXPECT_TRUE(waitUntil([&] { return link->isAccepted(); }));
    link->stop();
}

// stop() ends the thread at once, whatever the receive time-out.
TEST_F(LinkTest, StopJoinsTheThreadWithoutWaitingForTheTimeOut) {
    TimingProfile::getInstance().linkReceiveTimeout = std::chrono::milliseconds(60000);
    auto link = makeLink();
    ASSERT_TRUE(link->start());
    ASSERT_TRUE(sibling.waitReceived(1, 1000));
    const auto before = std::chrono::steady_clock::now();
    link->stop();
    EXPECT_FALSE(link->isRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5000ms);
}

// The program's link: a selection in group 0 reaches the sibling through the
// group, a peer selection arrives in group 0 on the UI thread, and a
// selection that came from the sibling is not sent back.
class ProgramLink : public hubtest::HubTest {};

TEST_F(ProgramLink, GroupZeroAndTheSiblingFollowEachOther) {
    ShortLinkTimings timings;
    // The program's link reads its port once: a repeated run finds the
    // sibling where the first run put it.
    static uint16_t port = 0;
    SimSibling sibling;
    ASSERT_TRUE(sibling.start(port));
    port = sibling.port();
    Configs::getInstance().linkPort = port;
    HVClientLink& link = HVClientLink::getInstance();
    const CodeKey rb = CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410"));
    const CodeKey cu = CodeInfos::getInstance().getTradeCodeKey(std::string_view("cu2411"));
    std::shared_ptr<MsgGroup> group = hub().getGroup();
    // Before "ACP|" nothing goes out.
    sibling.setSilent(true);
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(sibling.waitReceived(1, 1000));
    group->setSelCodeKey(cu, nullptr);
    run();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(countTag(sibling, "COD|"), 0u);
    sibling.setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return link.isAccepted(); }));
    group->setSelCodeKey(rb, nullptr);
    run();
    ASSERT_TRUE(waitUntil([&] { return countTag(sibling, "COD|") == 1; }));
    EXPECT_EQ(sibling.received().back().bytes.substr(16, 6), "rb2410");

    ASSERT_TRUE(sibling.sendCod("cu2411", ""));
    ASSERT_TRUE(waitUntil([&] {
        run();
        return CodeKey::isSameCode(group->selItem().code, cu);
    }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(countTag(sibling, "COD|"), 1u) << "the sibling's own selection was sent back";
    // A peer selection whose first text is unknown selects its second.
    ASSERT_TRUE(sibling.sendCod("unknown-code", "rb2410"));
    ASSERT_TRUE(waitUntil([&] {
        run();
        return CodeKey::isSameCode(group->selItem().code, rb);
    }));

    // Refused ("ERR|") or silent past the limit, the link sends no selection until the
    // next "ACP|"; the sibling stays silent meanwhile, so no "ACP|" comes back early.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "after ERR" : "after silence");
        const size_t sent = countTag(sibling, "COD|");
        sibling.setSilent(true);
        if (refused) ASSERT_TRUE(sibling.sendErr());
        ASSERT_TRUE(waitUntil([&] { return !link.isAccepted(); }));
        const CodeKey next = CodeKey::isSameCode(group->selItem().code, rb) ? cu : rb;
        group->setSelCodeKey(next, nullptr);
        run();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(countTag(sibling, "COD|"), sent);
        sibling.setSilent(false);
        ASSERT_TRUE(waitUntil([&] { return link.isAccepted(); }));
        group->setSelCodeKey(CodeKey::isSameCode(next, rb) ? cu : rb, nullptr);
        run();
        EXPECT_TRUE(waitUntil([&] { return countTag(sibling, "COD|") == sent + 1; }));
    }
    link.stop();
}

}  // namespace
