#include "foundation/libhelmkit/HelmProxySetting.h"

#include "foundation/libhelmkit/HelmRegKey.h"

namespace libhelmkit {

namespace {

constexpr DWORD kProxyTextSize = 256;

}  // namespace

int ReadHttpProxySetting(std::string* pProxy)
{
    if (pProxy)
        pProxy->clear();
    CMyRegKey key;
    if (key.Open(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings") !=
        ERROR_SUCCESS)
        return 0;
    char szValue[kProxyTextSize] = {};
    DWORD cbValue = kProxyTextSize;
    if (key.QueryString("ProxyServer", szValue, &cbValue) != ERROR_SUCCESS || !pProxy)
        return 1;
    std::string strProxy = szValue;
    size_t nHttp = strProxy.find("http=");
    if (nHttp != std::string::npos)
    {
        strProxy = strProxy.substr(nHttp + 5);
        strProxy = strProxy.substr(0, strProxy.find(';'));
    }
    *pProxy = strProxy;
    return 1;
}

}  // namespace libhelmkit
