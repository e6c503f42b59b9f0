#pragma once
// The package appended to the setup file: a 64-bit header offset at file
// offset 32, the 4096-byte header, the 7z payload and the uninstaller image.
// The header locates the other two regions and carries the product texts.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct PackageHeader {
    static constexpr size_t kSize = 4096;
    // File offset of the 8-byte header offset in the setup file.
    static constexpr uint64_t kHeaderOffsetPosition = 32;

    // Field offsets and widths inside the header.
    static constexpr size_t kTag = 0;                 // "Quorvant", not checked
    static constexpr size_t kUninstallerOffset = 8;   // uint64
    static constexpr size_t kUninstallerSize = 16;    // uint32
    static constexpr size_t kPayloadOffset = 24;      // uint64
    static constexpr size_t kPayloadSize = 32;        // uint64
    static constexpr size_t kUninstallerDigest = 57;  // 16 raw MD5 bytes
    static constexpr size_t kFolderName = 121, kFolderNameWidth = 64;
    static constexpr size_t kProductName = 185, kProductNameWidth = 64;
    static constexpr size_t kVersion = 249, kVersionWidth = 16;
    static constexpr size_t kLabel = 265, kLabelWidth = 32;
    static constexpr size_t kDate = 297, kDateWidth = 16;
    static constexpr size_t kWebAddress = 313, kWebAddressWidth = 195;
    static constexpr size_t kIs64Bit = 508;           // int32, non-zero: 64-bit package

    // 4096 zero bytes with the tag at offset 0: the state of a header that
    // no read filled (empty texts, zero offsets and sizes, 32-bit).
    PackageHeader();

    uint64_t GetUninstallerOffset() const;
    uint32_t GetUninstallerSize() const;
    uint64_t GetPayloadOffset() const;
    uint64_t GetPayloadSize() const;
    const unsigned char* GetUninstallerDigest() const { return bytes + kUninstallerDigest; }
    bool Is64Bit() const;

    // Text fields, narrow in the ANSI code page. A field is read up to its
    // NUL and never beyond its own width.
    std::string GetFolderName() const;
    std::string GetProductName() const;
    std::string GetVersion() const;
    std::string GetLabel() const;
    std::string GetDate() const;
    std::string GetWebAddress() const;

    unsigned char bytes[kSize];
};

static_assert(sizeof(PackageHeader) == PackageHeader::kSize, "the header is exactly 4096 bytes");

// Reads the header that the offset at file offset 32 points to. E_POINTER for
// a null path; E_FAIL when the file cannot be opened or the offset leaves no
// room for a whole header inside the file. On failure the buffer is left as
// it was.
HRESULT ReadPackageHeader(const wchar_t* szSetupPath, PackageHeader& header);

// Reads the first 4096 bytes of a header copy file ("uninstall.exe.bin").
// E_FAIL when it cannot be opened or is shorter than a header.
HRESULT ReadPackageHeaderFile(const wchar_t* szPath, PackageHeader& header);

// Writes the 4096 header bytes as a file of their own, creating missing
// folders and replacing an existing file. E_POINTER for a null path; E_FAIL
// when the file cannot be opened or not every byte reaches it.
HRESULT WritePackageHeaderFile(const wchar_t* szPath, const PackageHeader& header);

// True when the MD5 of the uninstaller image matches the header's digest.
bool VerifyPackageMd5(const wchar_t* szSetupPath);

// VerifyPackageMd5, and on a mismatch a message box asking the user to
// download the setup again; returns the verification's result.
bool ReportCorruptPackage(const wchar_t* szSetupPath);

// Whether the 4096-byte header at nHeaderOffset lies wholly inside a file of
// nFileLength bytes (compared as unsigned 64-bit numbers).
bool IsHeaderOffsetValid(uint64_t nHeaderOffset, uint64_t nFileLength);

// Whether nSize bytes from nOffset lie wholly inside a file of nFileLength
// bytes. Written so that no sum can wrap around.
bool IsRangeInsideFile(uint64_t nOffset, uint64_t nSize, uint64_t nFileLength);
