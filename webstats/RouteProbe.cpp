#include "webstats/RouteProbe.h"

#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foundation/libhelmkit/HelmScopedHandle.h"

const char* const kRouteProbeRuleName = "TarnixRouteProbe-ICMPv4-In";

namespace {

constexpr int kMaxHops = 5;
constexpr int kProbesPerHop = 3;
constexpr unsigned kReceiveTimeoutMs = 3000;
constexpr int kMaxReceivesPerProbe = 11;
constexpr uint16_t kFirstSequence = 10;
constexpr bool kResolveHops = true;

constexpr uint8_t kIcmpEchoReply = 0;
constexpr uint8_t kIcmpEchoRequest = 8;
constexpr uint8_t kIcmpTimeExceeded = 11;
constexpr int kIcmpHeaderSize = 8;

// Owns one WSAStartup reference.
class WsaSession {
public:
    WsaSession() { m_bOk = WSAStartup(MAKEWORD(2, 2), &m_data) == 0; }
    ~WsaSession()
    {
        if (m_bOk)
            WSACleanup();
    }
    WsaSession(const WsaSession&) = delete;
    WsaSession& operator=(const WsaSession&) = delete;
    bool IsOk() const { return m_bOk; }

private:
    WSADATA m_data{};
    bool m_bOk = false;
};

class SocketHandle {
public:
    explicit SocketHandle(SOCKET s) : m_socket(s) {}
    ~SocketHandle()
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
    }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    SOCKET Get() const { return m_socket; }

private:
    SOCKET m_socket;
};

// The one code of a timed run, as the probe reports it.
int RunCode(const TimedRun& run)
{
    return run.outcome == TimedRun::Outcome::TimedOut ? WAIT_TIMEOUT : static_cast<int>(run.code);
}

// Adds the probe's firewall rule and removes it again when it goes out of scope.
class TemporaryFirewallRule {
public:
    TemporaryFirewallRule()
    {
        // A run ended mid-trace leaves its rule behind: inbound ICMP would
        // stay open, and the add below would fail on the name from then on.
        // The name is the probe's own, so whatever rule bears it is ours.
        RemoveRule();
        char szCommand[256];
        std::snprintf(szCommand, sizeof(szCommand),
                      "New-NetFirewallRule -Name \\\"%s\\\" -DisplayName \\\"%s\\\" -Protocol ICMPv4 "
                      "-Direction Inbound -Action Allow",
                      kRouteProbeRuleName, kRouteProbeRuleName);
        m_add = RunPowerShellTimed(szCommand);
    }
    ~TemporaryFirewallRule()
    {
        // An add that never started, or exited with a failure code, made no
        // rule; one ended at its time-out may have made it all the same.
        const bool bCleanFailure = m_add.outcome == TimedRun::Outcome::NotStarted ||
                                   (m_add.outcome == TimedRun::Outcome::Exited && m_add.code != 0);
        if (!bCleanFailure)
            RemoveRule();
    }
    TemporaryFirewallRule(const TemporaryFirewallRule&) = delete;
    TemporaryFirewallRule& operator=(const TemporaryFirewallRule&) = delete;
    int Result() const { return RunCode(m_add); }

private:
    static void RemoveRule()
    {
        char szCommand[128];
        std::snprintf(szCommand, sizeof(szCommand), "Remove-NetFirewallRule -Name \\\"%s\\\"",
                      kRouteProbeRuleName);
        RunPowerShell(szCommand);
    }

    TimedRun m_add{TimedRun::Outcome::NotStarted, 0};
};

// A job whose processes all end when it is closed, so that a command leaves
// nothing running behind it: cmd.exe and PowerShell below it alike.
class ProcessTreeJob {
public:
    ProcessTreeJob() : m_job(CreateJobObjectW(nullptr, nullptr))
    {
        if (!m_job.IsValid())
            return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(m_job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    ProcessTreeJob(const ProcessTreeJob&) = delete;
    ProcessTreeJob& operator=(const ProcessTreeJob&) = delete;

    bool Assign(HANDLE hProcess) { return m_job.IsValid() && AssignProcessToJobObject(m_job.Get(), hProcess); }
    void TerminateAll(UINT nExitCode) { TerminateJobObject(m_job.Get(), nExitCode); }

private:
    libhelmkit::ScopedHandle m_job;
};

void PrintSocketError(const char* szMessage)
{
    std::fputs(szMessage, stdout);
    std::printf("WSAGetLastError: %d\n", WSAGetLastError());
}

int SendEchoRequest(SOCKET s, const uint8_t* buffer, const sockaddr_in& destination)
{
    int nSent = sendto(s, reinterpret_cast<const char*>(buffer), kEchoRequestSize, 0,
                       reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
    return nSent == SOCKET_ERROR ? -1 : 0;
}

// 0 time-out, 1 select failed, else recvfrom's result (byte count or -1).
int ReceiveReply(SOCKET s, uint8_t* buffer, sockaddr_in& from, unsigned nTimeoutMs)
{
    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(s, &readSet);
    timeval tv;
    tv.tv_sec = static_cast<long>(nTimeoutMs / 1000);
    tv.tv_usec = static_cast<long>((nTimeoutMs % 1000) * 1000);
    int nReady = select(0, &readSet, nullptr, nullptr, &tv);
    if (nReady == 0)
        return 0;
    if (nReady == SOCKET_ERROR)
        return 1;
    int nFromLen = sizeof(from);
    int nReceived = recvfrom(s, reinterpret_cast<char*>(buffer), kReplyBufferSize, 0,
                             reinterpret_cast<sockaddr*>(&from), &nFromLen);
    return nReceived == SOCKET_ERROR ? -1 : nReceived;
}

uint16_t ReadU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void Append(std::string& report, const char* szText)
{
    std::fputs(szText, stdout);
    report += szText;
}

}  // namespace

TimedRun RunPowerShellTimed(const std::string& command)
{
    char szLine[512];
    std::snprintf(szLine, sizeof(szLine), "powershell.exe -Command \"%s\"", command.c_str());
    const TimedRun run = RunHiddenCommandTimed(szLine);
    if (run.outcome != TimedRun::Outcome::NotStarted)
        std::printf("%s", "\xE6\x88\x90\xE5\x8A\x9F\xE6\x89\xA7\xE8\xA1\x8C PowerShell \xE5\x91\xBD\xE4\xBB\xA4\xE3\x80\x82\\n");
    else
        std::printf("\xE6\x89\xA7\xE8\xA1\x8C PowerShell \xE5\x91\xBD\xE4\xBB\xA4\xE5\xA4\xB1\xE8\xB4\xA5\xEF\xBC\x8C"
                    "\xE8\xBF\x94\xE5\x9B\x9E\xE4\xBB\xA3\xE7\xA0\x81\xEF\xBC\x9A%d\n",
                    RunCode(run));
    return run;
}

int RunPowerShell(const std::string& command)
{
    return RunCode(RunPowerShellTimed(command));
}

TimedRun RunHiddenCommandTimed(const std::string& command, unsigned nTimeoutMs)
{
    std::string strLine = "cmd.exe /C " + command;
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    // Started suspended, so that it is in the job before it can start
    // anything of its own.
    ProcessTreeJob job;
    if (!CreateProcessA(nullptr, &strLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                        nullptr, &si, &pi))
        return {TimedRun::Outcome::NotStarted, GetLastError()};
    libhelmkit::ScopedHandle process(pi.hProcess);
    libhelmkit::ScopedHandle thread(pi.hThread);
    const bool bInJob = job.Assign(process.Get());
    ResumeThread(thread.Get());
    if (WaitForSingleObject(process.Get(), nTimeoutMs) == WAIT_TIMEOUT) {
        if (bInJob)
            job.TerminateAll(WAIT_TIMEOUT);
        else
            TerminateProcess(process.Get(), WAIT_TIMEOUT);
        WaitForSingleObject(process.Get(), 5000);
        return {TimedRun::Outcome::TimedOut, WAIT_TIMEOUT};
    }
    DWORD dwExit = 0;
    if (!GetExitCodeProcess(process.Get(), &dwExit))
        dwExit = GetLastError();
    return {TimedRun::Outcome::Exited, dwExit};
}

bool RunHiddenCommand(const std::string& command, int* code, unsigned nTimeoutMs)
{
    const TimedRun run = RunHiddenCommandTimed(command, nTimeoutMs);
    *code = RunCode(run);
    return run.outcome != TimedRun::Outcome::NotStarted;
}

uint16_t IcmpChecksum(const void* data, int length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    while (length > 1) {
        sum += ReadU16(p);
        p += 2;
        length -= 2;
    }
    if (length == 1)
        sum += *p;
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

uint16_t EchoIdentifier()
{
    return static_cast<uint16_t>(GetCurrentProcessId() & 0xFFFF);
}

void BuildEchoRequest(uint8_t (&buffer)[kEchoRequestSize], uint16_t sequence)
{
    std::memset(buffer, 0, sizeof(buffer));
    buffer[0] = kIcmpEchoRequest;
    buffer[1] = 0;
    uint16_t id = EchoIdentifier();
    std::memcpy(buffer + 4, &id, 2);
    std::memcpy(buffer + 6, &sequence, 2);
    for (int i = kIcmpHeaderSize; i < kEchoRequestSize; ++i)
        buffer[i] = static_cast<uint8_t>('a' + (i - kIcmpHeaderSize));
    uint16_t checksum = IcmpChecksum(buffer, kEchoRequestSize);
    std::memcpy(buffer + 2, &checksum, 2);
}

int DecodeReply(const uint8_t* buffer, int length, const sockaddr_in& from, uint16_t sequence,
                unsigned long sendTick, unsigned long nowTick, HopResult& hop)
{
    if (length < 1)
        return -1;
    int ipHeader = (buffer[0] & 0x0F) * 4;
    if (length < ipHeader + kIcmpHeaderSize)
        return -1;
    const uint8_t* icmp = buffer + ipHeader;
    const uint16_t id = EchoIdentifier();
    int result = -1;
    if (icmp[0] == kIcmpTimeExceeded) {
        // The router quotes our request's IP header and the first 8 bytes of
        // its ICMP header.
        int quotedStart = ipHeader + kIcmpHeaderSize;
        if (length < quotedStart + 1)
            return -1;
        int quotedIpHeader = (buffer[quotedStart] & 0x0F) * 4;
        const uint8_t* quoted = buffer + quotedStart + quotedIpHeader;
        if (length < quotedStart + quotedIpHeader + kIcmpHeaderSize)
            return -1;
        if (ReadU16(quoted + 4) == id && ReadU16(quoted + 6) == sequence)
            result = 1;
    } else if (icmp[0] == kIcmpEchoReply) {
        if (ReadU16(icmp + 4) == id && ReadU16(icmp + 6) == sequence)
            result = 2;
    }
    if (result > 0) {
        hop.from = from;
        hop.rttMs = nowTick - sendTick;
    }
    return result;
}

void AppendHopResult(const HopResult& hop, bool isLastProbe, bool resolve, std::string& report)
{
    char sz[128];
    std::snprintf(sz, sizeof(sz), "%6d", static_cast<int>(hop.rttMs));
    Append(report, sz);
    if (!isLastProbe)
        return;
    const char* szAddress = inet_ntoa(hop.from.sin_addr);
    if (!szAddress) {
        Append(report, "\t\tINVALID IP");
        return;
    }
    std::snprintf(sz, sizeof(sz), "\t%s", szAddress);
    Append(report, sz);
    if (resolve) {
        char szHost[32] = {};
        getnameinfo(reinterpret_cast<const sockaddr*>(&hop.from), sizeof(hop.from), szHost, sizeof(szHost),
                    nullptr, 0, 0);
        std::snprintf(sz, sizeof(sz), "\t[%s]", szHost);
        Append(report, sz);
    }
}

namespace {

enum class ProbeOutcome { TimedOut, Hop, Reached, Failed };

// One echo request and the wait for its answer.  The whole wait for one probe
// is bounded by the receive time-out, however many foreign packets arrive.
ProbeOutcome RunProbe(SOCKET s, const sockaddr_in& destination, uint16_t sequence, HopResult& hop)
{
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(request, sequence);
    const unsigned long sendTick = GetTickCount();
    if (SendEchoRequest(s, request, destination) != 0) {
        std::fputs("Failed to send data, exiting...\n", stdout);
        return ProbeOutcome::Failed;
    }
    uint8_t reply[kReplyBufferSize];
    for (int nReceive = 0; nReceive < kMaxReceivesPerProbe; ++nReceive) {
        unsigned long elapsed = GetTickCount() - sendTick;
        if (elapsed >= kReceiveTimeoutMs)
            break;
        std::memset(reply, 0, sizeof(reply));
        sockaddr_in from{};
        int n = ReceiveReply(s, reply, from, kReceiveTimeoutMs - elapsed);
        if (n == 0)
            break;
        if (n == 1) {
            std::fputs("Select() failed! Exiting...\n", stdout);
            return ProbeOutcome::Failed;
        }
        if (n < 0) {
            std::fputs("Critical error when tried to receive data! Exiting...\n", stdout);
            return ProbeOutcome::Failed;
        }
        int decoded = DecodeReply(reply, n, from, sequence, sendTick, GetTickCount(), hop);
        if (decoded == 2)
            return ProbeOutcome::Reached;
        if (decoded == 1)
            return ProbeOutcome::Hop;
    }
    return ProbeOutcome::TimedOut;
}

}  // namespace

int Traceroute(const std::string& ipText, std::string& report)
{
    TemporaryFirewallRule rule;
    if (rule.Result() != 0)
        return rule.Result() + 100;

    WsaSession wsa;
    if (!wsa.IsOk()) {
        PrintSocketError("DLL failed to load!\n");
        return 1;
    }
    unsigned long address = inet_addr(ipText.c_str());
    if (address == INADDR_NONE)
        return 2;

    std::fputs("Tracing route to ", stdout);
    report = "Tracing route to " + ipText + ", sending " + std::to_string(kProbesPerHop) +
             " packets of size 32 to each router with maximum of " + std::to_string(kMaxHops) + " hops\n\n";

    SocketHandle sock(WSASocketW(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0));
    if (sock.Get() == INVALID_SOCKET) {
        PrintSocketError("Failed to create RAW-socket\n");
        return 3;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = 0;
    destination.sin_addr.s_addr = address;

    bool bReached = false;
    bool bFailed = false;
    uint16_t sequence = kFirstSequence;
    for (int ttl = 1; ttl <= kMaxHops && !bReached && !bFailed; ++ttl) {
        setsockopt(sock.Get(), IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&ttl), sizeof(ttl));
        char szHop[16];
        std::snprintf(szHop, sizeof(szHop), "% 3d.", ttl);
        Append(report, szHop);
        for (int probe = 1; probe <= kProbesPerHop && !bFailed; ++probe, ++sequence) {
            HopResult hop;
            ProbeOutcome outcome = RunProbe(sock.Get(), destination, sequence, hop);
            if (outcome == ProbeOutcome::Failed) {
                bFailed = true;
            } else if (outcome == ProbeOutcome::TimedOut) {
                Append(report, "   T/O");
            } else {
                if (outcome == ProbeOutcome::Reached)
                    bReached = true;
                AppendHopResult(hop, probe == kProbesPerHop, kResolveHops, report);
            }
        }
        std::fputs("\n", stdout);
    }

    if (bReached)
        std::fputs("Tracing completed\n", stdout);
    else if (!bFailed)
        std::fputs("Hops limit depleted, destination was not reached\n", stdout);
    else
        std::fputs("traceroute ended with failure\n", stdout);
    return 0;
}
