#include "foundation/libhelmkit/HelmVideoControllers.h"

#include <windows.h>
#include <wbemcli.h>
#include <wrl/client.h>

#include "foundation/libhelmkit/HelmConvert.h"

namespace libhelmkit {

namespace {

using Microsoft::WRL::ComPtr;

// {4590F811-1D3A-11D0-891F-00AA004B2E24} and
// {DC12A687-737F-11CF-884D-00AA004B2E24}: the locator of the management
// service and its interface.
const CLSID kClsidWbemLocator = {0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID kIidWbemLocator = {0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

// COM on the calling thread for the length of one query: multithreaded, or
// apartment-threaded when the thread has chosen that already.
class ComApartment {
public:
    ComApartment()
    {
        m_hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(m_hr))
            m_hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    ~ComApartment()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool IsReady() const { return SUCCEEDED(m_hr); }

private:
    HRESULT m_hr;
};

// A BSTR freed with the object.
class ScopedBstr {
public:
    explicit ScopedBstr(const wchar_t* pszText) : m_bstr(SysAllocString(pszText)) {}
    ~ScopedBstr() { SysFreeString(m_bstr); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    BSTR Get() const { return m_bstr; }

private:
    BSTR m_bstr;
};

// The property as narrow text; empty when it is missing, null or empty.
std::string ReadTextProperty(IWbemClassObject* pObject, const wchar_t* pszName)
{
    VARIANT value;
    VariantInit(&value);
    std::string strText;
    if (SUCCEEDED(pObject->Get(pszName, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR && value.bstrVal &&
        SysStringLen(value.bstrVal) > 0)
        strText = WideToAcp(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)));
    VariantClear(&value);
    return strText;
}

bool ConnectToCimv2(ComPtr<IWbemServices>& services)
{
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(kClsidWbemLocator, nullptr, CLSCTX_INPROC_SERVER, kIidWbemLocator,
                                reinterpret_cast<void**>(locator.GetAddressOf()))))
        return false;
    ScopedBstr nameSpace(L"ROOT\\CIMV2");
    if (FAILED(locator->ConnectServer(nameSpace.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                      services.GetAddressOf())))
        return false;
    return SUCCEEDED(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                       RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
}

}  // namespace

void GetVideoControllers(VideoControllerList& controllers)
{
    controllers.clear();
    ComApartment apartment;
    if (!apartment.IsReady())
        return;
    HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(hr) && hr != RPC_E_TOO_LATE)
        return;
    ComPtr<IWbemServices> services;
    if (!ConnectToCimv2(services))
        return;
    ScopedBstr language(L"WQL");
    ScopedBstr query(L"SELECT * FROM Win32_VideoController");
    ComPtr<IEnumWbemClassObject> objects;
    if (FAILED(services->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, objects.GetAddressOf())))
        return;
    for (;;)
    {
        ComPtr<IWbemClassObject> object;
        ULONG nReturned = 0;
        // A bounded wait: a service that stops answering must not hold the
        // caller for ever. WBEM_S_TIMEDOUT and WBEM_S_FALSE both end here.
        hr = objects->Next(kVideoControllerWaitMs, 1, object.GetAddressOf(), &nReturned);
        if (hr != WBEM_S_NO_ERROR || nReturned == 0)
            break;
        controllers.emplace_back(ReadTextProperty(object.Get(), L"Name"),
                                 ReadTextProperty(object.Get(), L"DriverVersion"));
    }
}

}  // namespace libhelmkit
