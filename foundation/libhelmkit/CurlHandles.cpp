#include "foundation/libhelmkit/CurlHandles.h"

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
