// The machine identifier: the choice over adapter lists given here, the two
// physical-adapter tests over seeded registry keys, and the process cache.
#include "foundation/MachineId.h"

#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace services_test;

namespace {

const std::string kClassKey = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";
const std::string kNetworkKey = "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

NetAdapter Adapter(const std::string& name, const char* mac)
{
    NetAdapter adapter;
    adapter.strName = name;
    unsigned int b[6] = {};
    sscanf(mac, "%x-%x-%x-%x-%x-%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    for (int i = 0; i < 6; ++i)
        adapter.byMac[i] = static_cast<unsigned char>(b[i]);
    return adapter;
}

TEST(MachineIdTest, MacTextIsLowerCaseWithDashes)
{
    const unsigned char mac[6] = {0x00, 0x1A, 0x2B, 0xC3, 0x4D, 0xFE};
    EXPECT_EQ("00-1a-2b-c3-4d-fe", FormatMacText(mac));
}

TEST(MachineIdTest, SortMacList)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"3c-97-0e-11-22-33", "3c-97-0e-11-22-33"},
        {"3c-97-0e-11-22-33:00-1a-2b-3c-4d-5e", "00-1a-2b-3c-4d-5e:3c-97-0e-11-22-33"},
        {"b:a:c:a", "a:a:b:c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, SortMacList(c.first)) << c.first;
}

// Which adapters make up the identity. "P" in a name marks an adapter that
// passes a physical test.
TEST(MachineIdTest, ChoiceOverAdapterLists)
{
    struct Case {
        const char* description;
        std::vector<NetAdapter> adapters;
        const char* identity;
    };
    const Case cases[] = {
        {"two physical adapters, sorted",
         {Adapter("P1", "3c-97-0e-11-22-33"), Adapter("P2", "00-1a-2b-3c-4d-5e")},
         "00-1a-2b-3c-4d-5e:3c-97-0e-11-22-33"},
        {"only the physical one of three",
         {Adapter("a", "11-11-11-11-11-11"), Adapter("b", "22-22-22-22-22-22"), Adapter("P", "33-33-33-33-33-33")},
         "33-33-33-33-33-33"},
        {"a fifth adapter still counts when physical",
         {Adapter("a", "11-11-11-11-11-11"), Adapter("b", "22-22-22-22-22-22"), Adapter("c", "33-33-33-33-33-33"),
          Adapter("d", "44-44-44-44-44-44"), Adapter("P", "55-55-55-55-55-55")},
         "55-55-55-55-55-55"},
        {"no physical adapter: the first one alone",
         {Adapter("a", "3c-97-0e-11-22-33")},
         "3c-97-0e-11-22-33"},
        {"no physical adapter: at most the first three",
         {Adapter("a", "44-00-00-00-00-01"), Adapter("b", "33-00-00-00-00-02"), Adapter("c", "22-00-00-00-00-03"),
          Adapter("d", "11-00-00-00-00-04")},
         "22-00-00-00-00-03:33-00-00-00-00-02:44-00-00-00-00-01"},
        {"a virtual prefix enters the list, then closes it",
         {Adapter("a", "3c-97-0e-11-22-33"), Adapter("b", "08-00-27-aa-bb-cc"), Adapter("c", "00-1a-2b-3c-4d-5e")},
         "08-00-27-aa-bb-cc:3c-97-0e-11-22-33"},
        {"a virtual first adapter stands alone",
         {Adapter("a", "00-50-56-01-02-03"), Adapter("b", "3c-97-0e-11-22-33")},
         "00-50-56-01-02-03"},
        {"upper-case prefixes never match the lower-case texts",
         {Adapter("a", "00-0c-29-01-02-03"), Adapter("b", "00-16-3e-01-02-03"), Adapter("c", "3c-97-0e-11-22-33")},
         "00-0c-29-01-02-03:00-16-3e-01-02-03:3c-97-0e-11-22-33"},
        {"a virtual physical adapter still counts",
         {Adapter("a", "3c-97-0e-11-22-33"), Adapter("P", "08-00-27-aa-bb-cc")},
         "08-00-27-aa-bb-cc"},
        {"no adapters", {}, ""},
    };
    auto physical = [](const std::string& name) { return !name.empty() && name[0] == 'P'; };
    for (const Case& c : cases)
        EXPECT_EQ(c.identity, ChooseMachineId(c.adapters, physical)) << c.description;
}

TEST(MachineIdTest, MacAddressesOfTheFirstThreeWithoutVirtualPrefixes)
{
    std::vector<NetAdapter> adapters = {
        Adapter("a", "3c-97-0e-11-22-33"), Adapter("b", "00-0c-29-01-02-03"),  // matched upper-cased
        Adapter("c", "00-1c-14-01-02-03"),                                     // lower-case entry: kept
        Adapter("d", "00-1a-2b-3c-4d-5e"),                                     // fourth: never
    };
    EXPECT_EQ((std::vector<std::string>{"00-1c-14-01-02-03", "3c-97-0e-11-22-33"}), ChooseMacAddresses(adapters));
    EXPECT_TRUE(ChooseMacAddresses({}).empty());
}

// Seeds the two registry places the physical tests read, for made-up
// adapter names, and removes them again.
class AdapterKeysTest : public ::testing::Test {
protected:
    AdapterKeysTest()
        : m_bClassKeyExisted(KeyExists(HKEY_LOCAL_MACHINE, kClassKey)),
          m_bNetworkKeyExisted(KeyExists(HKEY_LOCAL_MACHINE, kNetworkKey))
    {
    }
    ~AdapterKeysTest() override
    {
        m_cleanups.clear();
        if (!m_bClassKeyExisted)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kClassKey.c_str());
        if (!m_bNetworkKeyExisted)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kNetworkKey.c_str());
    }

    static std::string FakeAdapterName() { return "{" + CreateGuidString() + "}"; }

    void SeedClassEntry(const std::string& instanceId, const void* characteristics, DWORD type, DWORD cb)
    {
        std::string path = kClassKey + "\\" + UniqueName("svc");
        m_cleanups.emplace_back(new ScopedKeyTree(HKEY_LOCAL_MACHINE, path));
        ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_LOCAL_MACHINE, path, "NetCfgInstanceId", REG_SZ,
                                               instanceId.c_str(), static_cast<DWORD>(instanceId.size() + 1)));
        if (characteristics) {
            ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_LOCAL_MACHINE, path, "Characteristics", type,
                                                   characteristics, cb));
        }
    }
    void SeedClassEntry(const std::string& instanceId, DWORD characteristics)
    {
        SeedClassEntry(instanceId, &characteristics, REG_DWORD, sizeof(characteristics));
    }

    void SeedConnection(const std::string& adapter, const void* data, DWORD type, DWORD cb)
    {
        std::string path = kNetworkKey + "\\" + adapter;
        m_cleanups.emplace_back(new ScopedKeyTree(HKEY_LOCAL_MACHINE, path));
        ASSERT_EQ(ERROR_SUCCESS, WriteRawValue(HKEY_LOCAL_MACHINE, path + "\\Connection", "PnpInstanceID", type, data,
                                               cb));
    }
    void SeedConnection(const std::string& adapter, const std::string& pnpId)
    {
        SeedConnection(adapter, pnpId.c_str(), REG_SZ, static_cast<DWORD>(pnpId.size() + 1));
    }

    bool m_bClassKeyExisted;
    bool m_bNetworkKeyExisted;
    std::vector<std::unique_ptr<ScopedKeyTree>> m_cleanups;
};

TEST_F(AdapterKeysTest, ClassEntryWithThePhysicalCharacteristic)
{
    const std::string physical = FakeAdapterName();
    const std::string virtualOne = FakeAdapterName();
    const std::string stringTyped = FakeAdapterName();
    const std::string unknown = FakeAdapterName();
    SeedClassEntry(FakeAdapterName(), 0x84);  // another adapter's entry first
    SeedClassEntry(physical, 0x84);
    SeedClassEntry(virtualOne, 0x80);
    const char text[] = "132";
    SeedClassEntry(stringTyped, text, REG_SZ, sizeof(text));

    EXPECT_TRUE(IsPhysicalAdapterByClass(physical));
    EXPECT_FALSE(IsPhysicalAdapterByClass(virtualOne));
    EXPECT_FALSE(IsPhysicalAdapterByClass(stringTyped));
    EXPECT_FALSE(IsPhysicalAdapterByClass(unknown));
    std::string lower = physical;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(IsPhysicalAdapterByClass(lower)) << "the instance id is compared exactly";
    EXPECT_FALSE(IsPciAdapterByConnection(physical));
}

TEST_F(AdapterKeysTest, ConnectionKeyWithAPciInstance)
{
    struct Case {
        const char* pnpId;
        bool physical;
    };
    const Case cases[] = {
        {";PCI\\VEN_8086&DEV_100E", true},
        {";PCI", true},
        {"PCI\\VEN_8086&DEV_100E", false},
        {";pci\\VEN_8086", false},
        {"ROOT\\NET\\0000", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const std::string adapter = FakeAdapterName();
        SeedConnection(adapter, c.pnpId);
        EXPECT_EQ(c.physical, IsPciAdapterByConnection(adapter)) << c.pnpId;
        EXPECT_FALSE(IsPhysicalAdapterByClass(adapter));
    }
    const std::string dwordTyped = FakeAdapterName();
    DWORD value = 1;
    SeedConnection(dwordTyped, &value, REG_DWORD, sizeof(value));
    EXPECT_FALSE(IsPciAdapterByConnection(dwordTyped));
    EXPECT_FALSE(IsPciAdapterByConnection(FakeAdapterName()));
}

// The identity is built once per process: the adapters may change later,
// the identity does not. (The only test of this program that fills the
// cache.)
TEST_F(AdapterKeysTest, IdentityIsCachedForTheProcess)
{
    std::vector<NetAdapter> adapters;
    ASSERT_TRUE(ReadAdapterList(adapters));
    if (adapters.size() < 2)
        GTEST_SKIP() << "needs two network adapters, this machine has " << adapters.size();

    const std::string first = GetMachineId();
    EXPECT_EQ(ChooseMachineId(adapters, [](const std::string&) { return false; }), first)
        << "no adapter is physical in a fresh prefix";
    const NetAdapter& last = adapters.back();
    SeedClassEntry(last.strName, 0x84);
    ASSERT_EQ(FormatMacText(last.byMac),
              ChooseMachineId(adapters, [](const std::string& name) { return IsPhysicalAdapterByClass(name); }));
    EXPECT_EQ(first, GetMachineId());
    EXPECT_EQ(first, GetMacAddressList());
}

}  // namespace
