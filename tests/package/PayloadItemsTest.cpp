#include <gtest/gtest.h>

#include <cstring>

#include "package/PayloadItems.h"
#include "PackageTestSupport.h"

using namespace packagetest;

namespace {

const wchar_t kDeepItem[] = L"plugins\\dazad\\resources\\localization\\en-US\\strings_extra_01.json";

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

    ScratchFolder m_source{L"items_src"};
    ScratchFolder m_work{L"items_work"};
    SetupImage m_image;
};

} // namespace

// The list comes from the payload's own range of the setup file, with "\"
// between names.
TEST_F(PayloadItemsTest, ListsThePayloadsLongestItem)
{
    const PayloadItems items = ListPayloadItems(WriteSetup(m_image.Build()));
    EXPECT_TRUE(items.bListed);
    EXPECT_EQ(std::wstring(kDeepItem), items.strLongestItem);
}

// Whatever cannot be read as the payload's list gives no list (and never
// a list read beyond the payload's range), so that nothing is judged on it.
TEST_F(PayloadItemsTest, NoListFromWhatIsNoPayload)
{
    const struct {
        const char* name;
        void (*breakIt)(SetupImage& image);
    } kCases[] = {
        {"garbage payload", [](SetupImage& image) { image.strPayload = std::string(4096, '\x5a'); }},
        {"payload cut short", [](SetupImage& image) { image.strPayload.resize(image.strPayload.size() / 2); }},
        {"empty payload", [](SetupImage& image) { image.strPayload.clear(); }},
    };
    for (const auto& c : kCases) {
        SetupImage image = m_image;
        c.breakIt(image);
        EXPECT_FALSE(ListPayloadItems(WriteSetup(image.Build())).bListed) << c.name;
    }

    // The payload's size reaching past the end of the file.
    std::string strFile = m_image.Build();
    m_image.Store64(PackageHeader::kPayloadSize, strFile.size());
    EXPECT_FALSE(ListPayloadItems(WriteSetup(m_image.Assemble())).bListed) << "range beyond the file";
    EXPECT_FALSE(ListPayloadItems(m_work / L"missing.exe").bListed) << "no setup file";
    EXPECT_FALSE(ListPayloadItems(L"").bListed) << "no path";
}
