#include "package/PackageHeader.h"

#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "foundation/JFile.h"
#include "foundation/Md5.h"

namespace {

const char kTag[8] = {'Q', 'u', 'o', 'r', 'v', 'a', 'n', 't'};

uint64_t LoadLE64(const unsigned char* p)
{
    uint64_t nValue = 0;
    for (int i = 7; i >= 0; --i)
        nValue = (nValue << 8) | p[i];
    return nValue;
}

// Opens szPath for the given binary access: E_POINTER without a path,
// E_FAIL when it cannot be opened.
HRESULT OpenBinary(JFile& file, const wchar_t* szPath, unsigned nAccess)
{
    if (!szPath)
        return E_POINTER;
    return file.Open(szPath, nAccess | JFILE_BINARY) ? S_OK : E_FAIL;
}

// Reads a header from the file's position into a scratch copy, so that a
// failed read leaves the caller's header as it was; closes the file.
HRESULT ReadHeaderAndClose(JFile& file, PackageHeader& header)
{
    unsigned char buffer[PackageHeader::kSize];
    const bool bRead = file.Read(buffer, sizeof(buffer)) == static_cast<int64_t>(sizeof(buffer));
    file.Close();
    if (!bRead)
        return E_FAIL;
    std::memcpy(header.bytes, buffer, sizeof(buffer));
    return S_OK;
}

uint32_t LoadLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string LoadText(const unsigned char* p, size_t nWidth)
{
    const void* pEnd = std::memchr(p, 0, nWidth);
    const size_t nLength = pEnd ? static_cast<const unsigned char*>(pEnd) - p : nWidth;
    return std::string(reinterpret_cast<const char*>(p), nLength);
}

} // namespace

PackageHeader::PackageHeader()
{
    std::memset(bytes, 0, sizeof(bytes));
    std::memcpy(bytes + kTag, ::kTag, sizeof(::kTag));
}

uint64_t PackageHeader::GetUninstallerOffset() const { return LoadLE64(bytes + kUninstallerOffset); }
uint32_t PackageHeader::GetUninstallerSize() const { return LoadLE32(bytes + kUninstallerSize); }
uint64_t PackageHeader::GetPayloadOffset() const { return LoadLE64(bytes + kPayloadOffset); }
uint64_t PackageHeader::GetPayloadSize() const { return LoadLE64(bytes + kPayloadSize); }
bool PackageHeader::Is64Bit() const { return LoadLE32(bytes + kIs64Bit) != 0; }

std::string PackageHeader::GetFolderName() const { return LoadText(bytes + kFolderName, kFolderNameWidth); }
std::string PackageHeader::GetProductName() const { return LoadText(bytes + kProductName, kProductNameWidth); }
std::string PackageHeader::GetVersion() const { return LoadText(bytes + kVersion, kVersionWidth); }
std::string PackageHeader::GetLabel() const { return LoadText(bytes + kLabel, kLabelWidth); }
std::string PackageHeader::GetDate() const { return LoadText(bytes + kDate, kDateWidth); }
std::string PackageHeader::GetWebAddress() const { return LoadText(bytes + kWebAddress, kWebAddressWidth); }

bool IsHeaderOffsetValid(uint64_t nHeaderOffset, uint64_t nFileLength)
{
    return IsRangeInsideFile(nHeaderOffset, PackageHeader::kSize, nFileLength);
}

bool IsRangeInsideFile(uint64_t nOffset, uint64_t nSize, uint64_t nFileLength)
{
    return nSize <= nFileLength && nOffset <= nFileLength - nSize;
}

HRESULT ReadPackageHeader(const wchar_t* szSetupPath, PackageHeader& header)
{
    JFile file;
    const HRESULT hr = OpenBinary(file, szSetupPath, JFILE_READ);
    if (hr != S_OK)
        return hr;

    // Bytes that cannot be read count as zero.
    unsigned char offsetBytes[8] = {};
    if (file.Seek(PackageHeader::kHeaderOffsetPosition, SEEK_SET) == 0)
        file.Read(offsetBytes, sizeof(offsetBytes));
    const uint64_t nHeaderOffset = LoadLE64(offsetBytes);
    const int64_t nLength = file.GetSize();
    if (nLength < 0 || !IsHeaderOffsetValid(nHeaderOffset, static_cast<uint64_t>(nLength))) {
        file.Close();
        return E_FAIL;
    }

    if (file.Seek(static_cast<int64_t>(nHeaderOffset), SEEK_SET) != 0) {
        file.Close();
        return E_FAIL;
    }
    return ReadHeaderAndClose(file, header);
}

HRESULT ReadPackageHeaderFile(const wchar_t* szPath, PackageHeader& header)
{
    JFile file;
    const HRESULT hr = OpenBinary(file, szPath, JFILE_READ);
    if (hr != S_OK)
        return hr;
    return ReadHeaderAndClose(file, header);
}

HRESULT WritePackageHeaderFile(const wchar_t* szPath, const PackageHeader& header)
{
    JFile file;
    const HRESULT hr = OpenBinary(file, szPath, JFILE_WRITE);
    if (hr != S_OK)
        return hr;
    // Both the write and the close, which writes out what the stream still
    // buffers, must succeed for the copy to be whole.
    const bool bWritten = file.Write(header.bytes, sizeof(header.bytes)) == static_cast<int64_t>(sizeof(header.bytes));
    const bool bClosed = file.Close();
    return bWritten && bClosed ? S_OK : E_FAIL;
}

bool VerifyPackageMd5(const wchar_t* szSetupPath)
{
    if (!szSetupPath)
        return false;
    PackageHeader header;
    if (ReadPackageHeader(szSetupPath, header) != S_OK)
        return false;
    JFile file;
    if (!file.Open(szSetupPath, JFILE_READ | JFILE_BINARY))
        return false;
    // An image beyond the end of the file cannot match its digest: refuse it
    // before asking for a buffer of its size.
    const int64_t nLength = file.GetSize();
    if (nLength < 0 ||
        !IsRangeInsideFile(header.GetUninstallerOffset(), header.GetUninstallerSize(), static_cast<uint64_t>(nLength)))
        return false;

    std::vector<unsigned char> image;
    try {
        image.assign(header.GetUninstallerSize(), 0);
    } catch (const std::exception&) {
        return false;
    }
    if (!image.empty() && file.Seek(static_cast<int64_t>(header.GetUninstallerOffset()), SEEK_SET) == 0)
        file.Read(image.data(), image.size());
    file.Close();

    unsigned char digest[16];
    CMD5 md5;
    md5.GenerateMD5(image.data(), image.size(), digest);
    return std::memcmp(digest, header.GetUninstallerDigest(), sizeof(digest)) == 0;
}

bool ReportCorruptPackage(const wchar_t* szSetupPath)
{
    if (VerifyPackageMd5(szSetupPath))
        return true;
    MessageBoxW(nullptr, L"It looks like the setup file has been corrupted, please download again.",
                L"Error:", MB_OK);
    return false;
}
