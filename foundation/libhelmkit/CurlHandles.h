#pragma once
// Owners of libcurl handles and the settings every request to the maker's
// services shares: verified TLS and bounded waits.  libcurl's global state is
// made once per process, by the first handle.

#include <curl/curl.h>

#include <string>

// A request gives up after these (seconds); callers retry as they see fit.
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kTransferTimeoutSeconds = 20;

// libcurl's global initialisation, once per process; every handle is made
// after it (CurlEasy does so itself).
void InitCurlGlobal();

// TLS peer and host verification against the roots of the Windows
// certificate store (the static libcurl has no CA bundle of its own),
// connect and total time-outs, and no signals (requests run on many threads).
void ApplySecureTransferOptions(CURL* curl);

// libcurl write callback: appends the received bytes to the std::string that
// CURLOPT_WRITEDATA names.
size_t CurlAppendToString(char* pData, size_t nSize, size_t nCount, void* pUser);

class CurlEasy {
public:
    CurlEasy() : m_curl((InitCurlGlobal(), curl_easy_init())) {}
    ~CurlEasy()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
    }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    CURL* Get() const { return m_curl; }
    explicit operator bool() const { return m_curl != nullptr; }

private:
    CURL* m_curl;
};

// A multipart form built with curl_formadd.
class CurlForm {
public:
    CurlForm() = default;
    ~CurlForm()
    {
        if (m_pFirst)
            curl_formfree(m_pFirst);
    }
    CurlForm(const CurlForm&) = delete;
    CurlForm& operator=(const CurlForm&) = delete;

    bool AddText(const char* szName, const std::string& strValue);
    bool AddFile(const char* szName, const std::string& strPath);
    curl_httppost* Get() const { return m_pFirst; }

private:
    curl_httppost* m_pFirst = nullptr;
    curl_httppost* m_pLast = nullptr;
};

class CurlHeaderList {
public:
    CurlHeaderList() = default;
    ~CurlHeaderList()
    {
        if (m_pList)
            curl_slist_free_all(m_pList);
    }
    CurlHeaderList(const CurlHeaderList&) = delete;
    CurlHeaderList& operator=(const CurlHeaderList&) = delete;
    void Append(const char* szHeader) { m_pList = curl_slist_append(m_pList, szHeader); }
    curl_slist* Get() const { return m_pList; }

private:
    curl_slist* m_pList = nullptr;
};
