#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/Processes.h"
#include "support/WaitUntil.h"
#include "webstats/RouteProbe.h"

namespace {

std::vector<uint8_t> ChecksumBytes(const std::vector<uint8_t>& data)
{
    uint16_t sum = IcmpChecksum(data.data(), static_cast<int>(data.size()));
    uint8_t bytes[2];
    std::memcpy(bytes, &sum, 2);
    return {bytes[0], bytes[1]};
}

void PutU16(std::vector<uint8_t>& v, size_t at, uint16_t value)
{
    std::memcpy(v.data() + at, &value, 2);
}

// An IPv4 header of ihlWords 32-bit words followed by an ICMP message.
std::vector<uint8_t> IpPacket(int ihlWords, const std::vector<uint8_t>& icmp)
{
    const size_t header = static_cast<size_t>(ihlWords) * 4;
    std::vector<uint8_t> p(header + icmp.size(), 0);
    p[0] = static_cast<uint8_t>(0x40 | ihlWords);
    p[9] = 1;  // ICMP
    std::copy(icmp.begin(), icmp.end(), p.begin() + header);
    return p;
}

std::vector<uint8_t> EchoReply(uint16_t id, uint16_t seq)
{
    std::vector<uint8_t> icmp(40, 0x61);
    icmp[0] = 0;
    icmp[1] = 0;
    PutU16(icmp, 4, id);
    PutU16(icmp, 6, seq);
    return icmp;
}

std::vector<uint8_t> TimeExceeded(uint16_t id, uint16_t seq, size_t quotedIcmpBytes = 8)
{
    // Own header, the quoted IP header, the quoted ICMP header (maybe cut).
    std::vector<uint8_t> icmp(8 + 20 + 8, 0);
    icmp[0] = 11;
    icmp[8] = 0x45;
    icmp[28] = 8;
    PutU16(icmp, 28 + 4, id);
    PutU16(icmp, 28 + 6, seq);
    icmp.resize(28 + quotedIcmpBytes);
    return icmp;
}

sockaddr_in Address(const char* ip)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(ip);
    return a;
}

}  // namespace

TEST(RouteProbe, ChecksumTable)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<uint8_t> checksum;  // as it lies in memory
    } cases[] = {
        {"RFC 1071 sample", {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, {0x22, 0x0d}},
        {"empty", {}, {0xff, 0xff}},
        {"odd last byte added as is", {0x01}, {0xfe, 0xff}},
        {"odd tail after a word", {0x00, 0x01, 0x02}, {0xfd, 0xfe}},
        {"all ones", {0xff, 0xff}, {0x00, 0x00}},
        {"carries folded twice", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0x00, 0x00}},
        {"carry into the low word", {0x00, 0x80, 0x00, 0x80, 0x01, 0x00}, {0xfd, 0xff}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChecksumBytes(c.data), c.checksum) << c.name;
}

TEST(RouteProbe, EchoRequestLayout)
{
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(request, 10);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    uint16_t id, seq;
    std::memcpy(&id, request + 4, 2);
    std::memcpy(&seq, request + 6, 2);
    EXPECT_EQ(id, static_cast<uint16_t>(GetCurrentProcessId() & 0xFFFF));
    EXPECT_EQ(seq, 10);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(request[8 + i], 0x61 + i) << i;
    // A correct checksum makes the checksum over the whole message zero.
    EXPECT_EQ(IcmpChecksum(request, kEchoRequestSize), 0);

    uint8_t next[kEchoRequestSize];
    BuildEchoRequest(next, 11);
    EXPECT_NE(std::memcmp(request + 2, next + 2, 2), 0) << "checksum follows the sequence";
}

TEST(RouteProbe, ReplyDecodingTable)
{
    const uint16_t ours = EchoIdentifier();
    const uint16_t other = static_cast<uint16_t>(ours + 1);
    const uint16_t seq = 12;
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        int expected;
    } cases[] = {
        {"echo reply to our probe", IpPacket(5, EchoReply(ours, seq)), 2},
        {"echo reply after IP options", IpPacket(6, EchoReply(ours, seq)), 2},
        {"echo reply of another process", IpPacket(5, EchoReply(other, seq)), -1},
        {"echo reply to an earlier probe", IpPacket(5, EchoReply(ours, seq - 1)), -1},
        {"time exceeded quoting our probe", IpPacket(5, TimeExceeded(ours, seq)), 1},
        {"time exceeded quoting another process", IpPacket(5, TimeExceeded(other, seq)), -1},
        {"time exceeded quoting another probe", IpPacket(5, TimeExceeded(ours, seq + 1)), -1},
        {"time exceeded with a cut quote", IpPacket(5, TimeExceeded(ours, seq, 4)), -1},
        {"destination unreachable", [&] {
             auto icmp = TimeExceeded(ours, seq);
             icmp[0] = 3;
             return IpPacket(5, icmp);
         }(), -1},
        {"our own echo request", [&] {
             auto icmp = EchoReply(ours, seq);
             icmp[0] = 8;
             return IpPacket(5, icmp);
         }(), -1},
        {"shorter than an ICMP header", [&] {
             auto p = IpPacket(5, EchoReply(ours, seq));
             p.resize(24);
             return p;
         }(), -1},
        {"empty", {}, -1},
    };
    const sockaddr_in from = Address("10.1.2.3");
    for (const auto& c : cases) {
        HopResult hop;
        int result = DecodeReply(c.packet.data(), static_cast<int>(c.packet.size()), from, seq, 1000, 1042, hop);
        EXPECT_EQ(result, c.expected) << c.name;
        if (result > 0) {
            EXPECT_EQ(hop.rttMs, 42u) << c.name;
            EXPECT_EQ(hop.from.sin_addr.s_addr, from.sin_addr.s_addr) << c.name;
        } else {
            EXPECT_EQ(hop.rttMs, 0u) << c.name;
        }
    }
}

TEST(RouteProbe, HopFields)
{
    HopResult hop;
    hop.from = Address("10.0.0.1");
    hop.rttMs = 5;
    std::string report;
    AppendHopResult(hop, false, false, report);
    EXPECT_EQ(report, "     5");
    AppendHopResult(hop, true, false, report);
    EXPECT_EQ(report, "     5     5\t10.0.0.1");

    std::string resolved;
    AppendHopResult(hop, true, true, resolved);
    EXPECT_EQ(resolved.rfind("     5\t10.0.0.1\t[", 0), 0u) << resolved;
    EXPECT_EQ(resolved.back(), ']');
}

TEST(RouteProbe, HiddenCommandWaitIsBounded)
{
    // A command that would wait for input forever is ended at the bound.
    int code = 0;
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(RunHiddenCommand("set /p x=", &code, 2000));
    EXPECT_LT(GetTickCount64() - start, testsupport::kHangGuardMs) << "only a wait that never ends takes this long";
    EXPECT_EQ(code, static_cast<int>(WAIT_TIMEOUT));

    ASSERT_TRUE(RunHiddenCommand("exit 7", &code));
    EXPECT_EQ(code, 7);
}

TEST(RouteProbe, TimeOutEndsTheWholeProcessTree)
{
    // cmd.exe starts a copy of ping of this test's own name, which would run
    // for ten minutes: after the time-out neither may be left running.
    char szTemp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, szTemp);
    char szSystem[MAX_PATH] = {};
    GetSystemDirectoryA(szSystem, MAX_PATH);
    const std::string name = "route-probe-ping-" + std::to_string(GetCurrentProcessId()) + ".exe";
    const std::string copy = std::string(szTemp) + name;
    ASSERT_TRUE(CopyFileA((std::string(szSystem) + "\\ping.exe").c_str(), copy.c_str(), FALSE));

    const TimedRun run = RunHiddenCommandTimed("\"" + copy + "\" -n 600 127.0.0.1", 2000);
    EXPECT_EQ(static_cast<int>(run.outcome), static_cast<int>(TimedRun::Outcome::TimedOut));
    // An ended process may still be listed for a moment; a child left
    // running stays listed far longer than this wait.
    const std::wstring wname(name.begin(), name.end());
    const bool ended = testsupport::WaitUntil([&] { return !IsProcessRunning(wname, nullptr); });
    EXPECT_TRUE(ended) << "the command's child outlived its time-out";
    if (!ended)
        KillProcess(wname, nullptr);
    // The copy can go once nothing runs from it any more.
    testsupport::WaitUntil([&] { return DeleteFileA(copy.c_str()) != FALSE; });
}
