#pragma once
// Route probe: traces the route to an IPv4 address with raw ICMP echo
// requests of rising time-to-live and returns a text report of the hops.
// Around the trace a temporary firewall rule of the probe's own name admits
// inbound ICMPv4; a rule of that name that an earlier run left is removed
// first.

#include <winsock2.h>

#include <cstdint>
#include <string>

#include "foundation/RunProgram.h"

// 0 after a trace (whatever its outcome); 1 sockets unavailable; 2 ipText is
// not a dotted IPv4 address; 3 no raw socket; 100 + the firewall command's
// exit code when adding the rule failed.
int Traceroute(const std::string& ipText, std::string& report);

// The firewall rule the probe adds and removes; a rule of any other name is
// never touched.
extern const char* const kRouteProbeRuleName;

// How long a hidden command may run.
constexpr unsigned kHiddenCommandTimeoutMs = 30000;

// Runs "powershell.exe -Command "<command>"" hidden and tells how it ended.
TimedRun RunPowerShellTimed(const std::string& command);
// The same as one code: the exit code, the system error code when it could
// not be started, WAIT_TIMEOUT when it was ended at its time-out.
int RunPowerShell(const std::string& command);
// Runs "cmd.exe /C <command>" hidden, with every process it starts in one
// job, and waits at most nTimeoutMs; then the whole process tree is ended.
TimedRun RunHiddenCommandTimed(const std::string& command, unsigned nTimeoutMs = kHiddenCommandTimeoutMs);
// The same as a status: false when it could not be started (*code: the
// system error code); else *code is the exit code, WAIT_TIMEOUT after the
// time-out.
bool RunHiddenCommand(const std::string& command, int* code, unsigned nTimeoutMs = kHiddenCommandTimeoutMs);

constexpr int kEchoRequestSize = 40;
constexpr int kReplyBufferSize = 1024;

struct HopResult {
    sockaddr_in from{};
    unsigned long rttMs = 0;
};

// Internet checksum of a buffer (16-bit words as they lie in memory).
uint16_t IcmpChecksum(const void* data, int length);
// Fills an echo request: type 8, code 0, identifier = low 16 bits of the
// process id, the sequence, 32 data bytes 'a'... and the checksum.
void BuildEchoRequest(uint8_t (&buffer)[kEchoRequestSize], uint16_t sequence);
uint16_t EchoIdentifier();
// 1 time exceeded for our request, 2 echo reply to our request, -1 anything
// else (other identifier or sequence, other type, truncated packet).
int DecodeReply(const uint8_t* buffer, int length, const sockaddr_in& from, uint16_t sequence,
                unsigned long sendTick, unsigned long nowTick, HopResult& hop);
// Appends one probe's field (and, on the last probe, the hop's address and name).
void AppendHopResult(const HopResult& hop, bool isLastProbe, bool resolve, std::string& report);
