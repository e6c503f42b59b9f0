// Test driver of the package step and the zip writer: the end-to-end tests
// run it under Wine on packages and files made on the Linux side, and read
// its report lines from standard output.
//
//   package_driver unpack <setup> <install folder | -> [--keep-temp] [--uninstaller] [--log <file>]
//   package_driver header <setup> | header-file <file>
//   package_driver zip <out.zip> [--password <p>] [--sink file|handle|pipe|memory]
//                      file:<name>=<source> | folder:<name> | text:<name>=<text> ...
//   package_driver jzip <out.zip> <name>=<source> ...
#include <windows.h>

#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "package/JZip.h"
#include "package/PackageHeader.h"
#include "package/PackageUnpacker.h"
#include "package/ZipWriter.h"

namespace {

void Line(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    std::vprintf(szFormat, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string ToUtf8(const std::wstring& strText)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string strOut(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), -1, &strOut[0], n, nullptr, nullptr);
    return strOut;
}

std::string ToUtf8(const wchar_t* szText) { return ToUtf8(std::wstring(szText ? szText : L"")); }

int Unpack(const std::vector<std::wstring>& args)
{
    if (args.size() < 2)
        return 2;
    bool bKeepTemp = false;
    bool bUninstaller = false;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == L"--keep-temp") {
            bKeepTemp = true;
        } else if (args[i] == L"--uninstaller") {
            bUninstaller = true;
        } else if (args[i] == L"--log" && i + 1 < args.size()) {
            ILog::GetInstance()->Init(args[++i].c_str());
        }
    }
    const DWORD dwStart = GetTickCount();
    UnpackCallback callback = [dwStart](int nKind, unsigned int nValue, long) {
        Line("event %d %u %lu", nKind, nValue, GetTickCount() - dwStart);
        return 1;
    };
    const wchar_t* szFolder = args[1] == L"-" ? nullptr : args[1].c_str();
    const HRESULT hr = UnpackPackage(args[0].c_str(), callback, szFolder, !bKeepTemp, bUninstaller);
    Line("elapsed_ms %lu", GetTickCount() - dwStart);
    Line("result 0x%08lX", static_cast<unsigned long>(hr));
    Line("error %d %s", GetPackageErrorCode(), GetPackageErrorName().c_str());
    Line("install_path %s", ToUtf8(GetPackageInstallPath()).c_str());
    Line("file_apis_ansi %d", AreFileApisANSI() ? 1 : 0);
    return 0;
}

int DumpHeader(const std::wstring& strPath, bool bHeaderFile)
{
    PackageHeader header;
    const HRESULT hr = bHeaderFile ? ReadPackageHeaderFile(strPath.c_str(), header)
                                   : ReadPackageHeader(strPath.c_str(), header);
    Line("result 0x%08lX", static_cast<unsigned long>(hr));
    std::string strHex;
    char szByte[3];
    for (unsigned char c : header.bytes) {
        std::snprintf(szByte, sizeof(szByte), "%02x", c);
        strHex += szByte;
    }
    Line("bytes %s", strHex.c_str());
    Line("payload %llu %llu", static_cast<unsigned long long>(header.GetPayloadOffset()),
         static_cast<unsigned long long>(header.GetPayloadSize()));
    Line("folder %s", header.GetFolderName().c_str());
    Line("product %s", header.GetProductName().c_str());
    Line("x64 %d", header.Is64Bit() ? 1 : 0);
    return 0;
}

// Copies what a pipe delivers into a file, so that a pipe can stand for a
// sink that cannot seek.
class PipeToFile {
public:
    explicit PipeToFile(const std::wstring& strPath)
    {
        CreatePipe(&m_hRead, &m_hWrite, nullptr, 0);
        m_hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        m_thread = std::thread([this] {
            char buffer[4096];
            DWORD dwRead = 0, dwWritten = 0;
            while (ReadFile(m_hRead, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead)
                WriteFile(m_hFile, buffer, dwRead, &dwWritten, nullptr);
        });
    }
    ~PipeToFile()
    {
        CloseHandle(m_hWrite);
        m_thread.join();
        CloseHandle(m_hRead);
        CloseHandle(m_hFile);
    }
    HANDLE WriteEnd() const { return m_hWrite; }

private:
    HANDLE m_hRead = nullptr;
    HANDLE m_hWrite = nullptr;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::thread m_thread;
};

int Zip(const std::vector<std::wstring>& args)
{
    if (args.empty())
        return 2;
    const std::wstring& strOut = args[0];
    std::string strPassword;
    bool bPassword = false;
    std::wstring strSink = L"file";
    size_t i = 1;
    for (; i < args.size() && args[i].rfind(L"--", 0) == 0; ++i) {
        if (args[i] == L"--password" && i + 1 < args.size()) {
            strPassword = ToUtf8(args[++i]);
            bPassword = true;
        } else if (args[i] == L"--sink" && i + 1 < args.size()) {
            strSink = args[++i];
        }
    }
    const char* szPassword = bPassword ? strPassword.c_str() : nullptr;

    HANDLE hFile = INVALID_HANDLE_VALUE;
    std::unique_ptr<PipeToFile> pipe;
    std::vector<char> block;
    ZipHandle hZip = nullptr;
    if (strSink == L"handle") {
        hFile = CreateFileW(strOut.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The archive starts after a prefix the writer must leave alone.
        DWORD dwWritten = 0;
        WriteFile(hFile, "PREFIX--", 8, &dwWritten, nullptr);
        hZip = ZipCreateOnHandle(hFile, szPassword);
    } else if (strSink == L"pipe") {
        pipe.reset(new PipeToFile(strOut));
        hZip = ZipCreateOnHandle(pipe->WriteEnd(), szPassword);
    } else if (strSink == L"memory") {
        block.assign(1 << 20, 0);
        hZip = ZipCreateInMemory(block.data(), static_cast<uint32_t>(block.size()), szPassword);
    } else {
        hZip = ZipCreateOnFile(strOut.c_str(), szPassword);
    }
    Line("create %d 0x%X", hZip ? 1 : 0, GetZipLastResult());
    if (!hZip)
        return 1;

    for (; i < args.size(); ++i) {
        const std::wstring& strEntry = args[i];
        const size_t nColon = strEntry.find(L':');
        const size_t nEquals = strEntry.find(L'=');
        const std::wstring strKind = strEntry.substr(0, nColon);
        const std::wstring strName = strEntry.substr(nColon + 1, nEquals == std::wstring::npos ? std::wstring::npos : nEquals - nColon - 1);
        const std::wstring strValue = nEquals == std::wstring::npos ? L"" : strEntry.substr(nEquals + 1);
        ZipResult nResult = ZipErrArgs;
        if (strKind == L"file") {
            nResult = ZipAddFileEntry(hZip, strName.c_str(), strValue.c_str());
        } else if (strKind == L"folder") {
            nResult = ZipAddFolderEntry(hZip, strName.c_str());
        } else if (strKind == L"text") {
            const std::string strText = ToUtf8(strValue);
            nResult = ZipAddMemoryEntry(hZip, strName.c_str(), strText.data(), static_cast<uint32_t>(strText.size()));
        }
        char szText[128];
        ZipResultText(ZipLastResultCode, szText, sizeof(szText));
        Line("entry %s 0x%X %s", ToUtf8(strName).c_str(), nResult, szText);
    }

    if (strSink == L"memory") {
        void* pBlock = nullptr;
        uint32_t nLength = 0;
        const ZipResult nResult = ZipGetMemory(hZip, &pBlock, &nLength);
        Line("memory 0x%X %u", nResult, nLength);
        HANDLE hOut = CreateFileW(strOut.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD dwWritten = 0;
        WriteFile(hOut, pBlock, nLength, &dwWritten, nullptr);
        CloseHandle(hOut);
    }
    Line("close 0x%X", ZipClose(hZip));
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    return 0;
}

int ZipWithJZip(const std::vector<std::wstring>& args)
{
    if (args.empty())
        return 2;
    JZip zip;
    Line("create %d", zip.Create(args[0].c_str(), nullptr) ? 1 : 0);
    for (size_t i = 1; i < args.size(); ++i) {
        const size_t nEquals = args[i].find(L'=');
        const std::wstring strName = args[i].substr(0, nEquals);
        const std::wstring strSource = args[i].substr(nEquals + 1);
        Line("add %s %d", ToUtf8(strName).c_str(), zip.AddFile(strSource.c_str(), strName.c_str()) ? 1 : 0);
    }
    Line("close %d", zip.Close() ? 1 : 0);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc < 2)
        return 2;
    const std::wstring strCommand = argv[1];
    std::vector<std::wstring> args(argv + 2, argv + argc);
    if (strCommand == L"unpack")
        return Unpack(args);
    if (strCommand == L"header" && !args.empty())
        return DumpHeader(args[0], false);
    if (strCommand == L"header-file" && !args.empty())
        return DumpHeader(args[0], true);
    if (strCommand == L"zip")
        return Zip(args);
    if (strCommand == L"jzip")
        return ZipWithJZip(args);
    return 2;
}
