#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "package/C7ZOperator.h"
#include "package/PayloadItems.h"
#include "PackageTestSupport.h"

using namespace packagetest;

namespace {

const wchar_t kDeepItem[] = L"plugins\\dazad\\resources\\localization\\en-US\\strings_extra_01.json";

// (path, is a folder), sorted: what a listing says or an extraction made.
using ItemSet = std::vector<std::pair<std::wstring, bool>>;

ItemSet Sorted(ItemSet items)
{
    std::sort(items.begin(), items.end());
    return items;
}

ItemSet Listed(const PayloadItems& payload)
{
    ItemSet items;
    for (const PayloadItem& item : payload.items)
        items.emplace_back(item.strPath, item.bFolder);
    return Sorted(items);
}

// The 7z start header: its CRC, and the offset, size and CRC of the
// archive's list at its end.
void ZeroStartHeader(SetupImage& image)
{
    std::fill(image.strPayload.begin() + 8, image.strPayload.begin() + 32, '\0');
}

class PayloadItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteSampleTree(m_source.Path());
        ASSERT_TRUE(WriteBytes(m_source / kDeepItem, "{}"));
        m_image.strPayload = MakeArchive(m_source.Path(), m_work / L"payload.7z");
        ASSERT_FALSE(m_image.strPayload.empty());
    }

    std::wstring WriteSetup(const std::string& strFile)
    {
        const std::wstring strPath = m_work / L"setup.exe";
        WriteBytes(strPath, strFile);
        return strPath;
    }

    // What the engine writes for the payload: every file and folder below
    // the folder it extracts into.
    ItemSet Extracted(const std::string& strPayload)
    {
        ScratchFolder out(L"items_out");
        C7ZOperator op;
        std::string strError;
        op.ExtractFromBuffer(strPayload.data(), static_cast<int>(strPayload.size()), Narrow(out.Path()).c_str(),
                             nullptr, strError, true);
        ItemSet items;
        WalkTree(out.Path(), L"", [&](const std::wstring& strPath, bool bFolder, const std::wstring&) {
            items.emplace_back(strPath, bFolder);
        });
        return Sorted(items);
    }

    ScratchFolder m_source{L"items_src"};
    ScratchFolder m_work{L"items_work"};
    SetupImage m_image;
};

} // namespace

// The list is the one the extraction works from: every file and folder it
// writes, with "\" between names; a start header that was never written
// (zeroed) does not keep the engine from its list at the archive's end,
// nor the listing.
TEST_F(PayloadItemsTest, ListsEveryItemTheExtractionWrites)
{
    const struct {
        const char* name;
        void (*change)(SetupImage& image);
    } kCases[] = {
        {"whole archive", [](SetupImage&) {}},
        {"start header zeroed", ZeroStartHeader},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetupImage image = m_image;
        c.change(image);
        const PayloadItems payload = ListPayloadItems(WriteSetup(image.Build()));
        ASSERT_TRUE(payload.bListed);
        const ItemSet extracted = Extracted(image.strPayload);
        ASSERT_FALSE(extracted.empty());
        EXPECT_EQ(extracted, Listed(payload));
        EXPECT_EQ(std::wstring(kDeepItem), payload.LongestItem());
    }
}

// The longest item may be the archive's first or its only one.
TEST_F(PayloadItemsTest, TheOnlyItemIsTheLongest)
{
    ScratchFolder source(L"items_only");
    const std::wstring strName(120, L'n');
    ASSERT_TRUE(WriteBytes(source / strName.c_str(), "only"));
    SetupImage image;
    image.strPayload = MakeArchive(source.Path(), m_work / L"only.7z");
    const PayloadItems payload = ListPayloadItems(WriteSetup(image.Build()));
    ASSERT_TRUE(payload.bListed);
    EXPECT_EQ((ItemSet{{strName, false}}), Listed(payload));
    EXPECT_EQ(strName, payload.LongestItem());
}

// Whatever the extraction could not open gives no list (and never a list
// read beyond the payload's range), with the package error the package
// step would end in.
TEST_F(PayloadItemsTest, NoListFromWhatIsNoPayload)
{
    const struct {
        const char* name;
        void (*breakIt)(SetupImage& image);
        PackageError eError;
    } kCases[] = {
        {"garbage payload", [](SetupImage& image) { image.strPayload = std::string(4096, '\x5a'); },
         PackageError::UnzipFileError},
        {"payload cut short", [](SetupImage& image) { image.strPayload.resize(image.strPayload.size() / 2); },
         PackageError::UnzipFileError},
        {"empty payload", [](SetupImage& image) { image.strPayload.clear(); }, PackageError::UnzipFileError},
        {"signature damaged", [](SetupImage& image) { image.strPayload[0] = 'X'; }, PackageError::UnzipFileError},
    };
    for (const auto& c : kCases) {
        SetupImage image = m_image;
        c.breakIt(image);
        const PayloadItems payload = ListPayloadItems(WriteSetup(image.Build()));
        EXPECT_FALSE(payload.bListed) << c.name;
        EXPECT_EQ(static_cast<int>(c.eError), static_cast<int>(payload.eError)) << c.name;
        EXPECT_TRUE(payload.items.empty()) << c.name;
    }

    // The payload's size reaching past the end of the file.
    std::string strFile = m_image.Build();
    m_image.Store64(PackageHeader::kPayloadSize, strFile.size());
    const PayloadItems beyond = ListPayloadItems(WriteSetup(m_image.Assemble()));
    EXPECT_FALSE(beyond.bListed) << "range beyond the file";
    EXPECT_EQ(static_cast<int>(PackageError::ReadFileError), static_cast<int>(beyond.eError));
    EXPECT_FALSE(ListPayloadItems(m_work / L"missing.exe").bListed) << "no setup file";
    EXPECT_FALSE(ListPayloadItems(L"").bListed) << "no path";
}
