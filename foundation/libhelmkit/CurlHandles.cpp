#include "foundation/libhelmkit/CurlHandles.h"

namespace {
// libcurl's global state for the whole process, released at exit.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CurlGlobal() { curl_global_cleanup(); }
};
}  // namespace

void InitCurlGlobal()
{
    // Made on first use, not by a static constructor: its TLS and socket
    // set-up loads DLLs, which must wait until the entry has confined DLL
    // lookups to the system folder. The static is made once, whichever
    // thread comes first.
    static CurlGlobal s_curlGlobal;
}

void ApplySecureTransferOptions(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
}

size_t CurlAppendToString(char* pData, size_t nSize, size_t nCount, void* pUser)
{
    size_t nBytes = nSize * nCount;
    static_cast<std::string*>(pUser)->append(pData, nBytes);
    return nBytes;
}

bool CurlForm::AddText(const char* szName, const std::string& strValue)
{
    return curl_formadd(&m_pFirst, &m_pLast, CURLFORM_COPYNAME, szName, CURLFORM_COPYCONTENTS, strValue.c_str(),
                        CURLFORM_CONTENTSLENGTH, static_cast<long>(strValue.size()), CURLFORM_END) == CURL_FORMADD_OK;
}

bool CurlForm::AddFile(const char* szName, const std::string& strPath)
{
    return curl_formadd(&m_pFirst, &m_pLast, CURLFORM_COPYNAME, szName, CURLFORM_FILE, strPath.c_str(),
                        CURLFORM_END) == CURL_FORMADD_OK;
}
