#pragma once
// A loopback proxy for the user-profile client's tests that takes requests
// and answers none, until the test closes it.

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "support/WaitUntil.h"

// Points the process's requests at a proxy on a loopback port.
inline void UseProxyPort(int port)
{
    const std::string proxy = "http://127.0.0.1:" + std::to_string(port);
    SetEnvironmentVariableA("https_proxy", proxy.c_str());
    _putenv(("https_proxy=" + proxy).c_str());
}

// Accepts one connection, reads the request and never answers.
class SilentProxy {
public:
    SilentProxy()
    {
        WSADATA data;
        m_bWsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_nPort = ntohs(address.sin_port);
    }
    ~SilentProxy()
    {
        Close();
        if (m_bWsa)
            WSACleanup();
    }
    SilentProxy(const SilentProxy&) = delete;
    SilentProxy& operator=(const SilentProxy&) = delete;

    bool IsListening() const { return m_nPort != 0; }
    int Port() const { return m_nPort; }

    // Accepts the next connection and reads the start of its request; an
    // earlier connection is dropped.
    bool AcceptRequest(unsigned timeoutMs)
    {
        if (!WaitReadable(m_listener, timeoutMs))
            return false;
        if (m_client != INVALID_SOCKET)
            closesocket(m_client);
        m_client = accept(m_listener, nullptr, nullptr);
        char buffer[512];
        return m_client != INVALID_SOCKET && WaitReadable(m_client, timeoutMs) &&
               recv(m_client, buffer, sizeof(buffer), 0) > 0;
    }

    // Drops the connection and stops listening: the request in flight fails
    // at once, and so does every later one.
    void Close()
    {
        if (m_client != INVALID_SOCKET)
            closesocket(m_client);
        if (m_listener != INVALID_SOCKET)
            closesocket(m_listener);
        m_client = m_listener = INVALID_SOCKET;
    }

    // True when the client closes the connection (before the hang guard).
    bool WaitForClose()
    {
        char buffer[512];
        return testsupport::WaitUntil(
            [&] { return WaitReadable(m_client, 200) && recv(m_client, buffer, sizeof(buffer), 0) <= 0; }, 0);
    }

private:
    static bool WaitReadable(SOCKET s, unsigned timeoutMs)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
        return select(0, &set, nullptr, nullptr, &tv) == 1;
    }

    bool m_bWsa = false;
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    int m_nPort = 0;
};
