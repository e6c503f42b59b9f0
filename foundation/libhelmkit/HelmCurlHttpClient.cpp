#include "foundation/libhelmkit/HelmCurlHttpClient.h"

#include <windows.h>

#include <cstdio>

#include "foundation/libhelmkit/HelmConvert.h"
#include "foundation/libhelmkit/HelmDebugLog.h"

namespace libhelmkit {

namespace {

size_t WriteToFile(char* pData, size_t nSize, size_t nCount, void* pFile)
{
    return fwrite(pData, nSize, nCount, static_cast<FILE*>(pFile)) * nSize;
}

// "a:b" in a buffer of kProxyTextSize bytes; false when it does not fit.
bool JoinProxyText(const std::string& strA, const std::string& strB, std::string& strOut)
{
    if (strA.size() + 1 + strB.size() >= kProxyTextSize)
        return false;
    strOut = strA + ":" + strB;
    return true;
}

// A stdio file that is closed when it goes out of scope.
struct FileCloser {
    void operator()(FILE* pFile) const { fclose(pFile); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

CCurlHttpClient::CCurlHttpClient() = default;

CCurlHttpClient::CCurlHttpClient(const std::map<std::string, std::string>& mapUrls,
                                 const std::string& strPreferredRegion)
    : m_pSelector(new CApiUrlSelector(mapUrls, strPreferredRegion))
{
}

CCurlHttpClient::CCurlHttpClient(const std::string& strApiPath, const std::string& strPreferredRegion,
                                 bool bTestServer)
    : m_pSelector(new CApiUrlSelector(MakeApiUrlTable(strApiPath, bTestServer), strPreferredRegion))
{
}

CCurlHttpClient::~CCurlHttpClient() = default;

void CCurlHttpClient::AddFormField(const std::string& strName, const std::string& strValue, bool bIsFile)
{
    m_fields.push_back(FormField{strName, strValue, bIsFile});
}

void CCurlHttpClient::SetIndex(const std::string& strIndex)
{
    if (m_pSelector)
        m_pSelector->SetIndex(strIndex);
}

void CCurlHttpClient::SetProgressCallback(curl_progress_callback pfnProgress, void* pData)
{
    m_pfnProgress = pfnProgress;
    m_pProgressData = pData;
}

void CCurlHttpClient::SetProxyType(int nKind)
{
    static const long kTypes[] = {CURLPROXY_HTTP, CURLPROXY_SOCKS5, CURLPROXY_SOCKS4A, CURLPROXY_SOCKS4};
    if (!m_curl || nKind < 0 || nKind > 3)
        return;
    curl_easy_setopt(m_curl.Get(), CURLOPT_PROXYTYPE, kTypes[nKind]);
}

bool CCurlHttpClient::SetProxy(const std::string& strHost, const std::string& strPort)
{
    std::string strProxy;
    if (!m_curl || !JoinProxyText(strHost, strPort, strProxy)) {
        DebugLogPrintf("proxy text refused\n");
        return false;
    }
    return curl_easy_setopt(m_curl.Get(), CURLOPT_PROXY, strProxy.c_str()) == CURLE_OK;
}

bool CCurlHttpClient::SetProxyCredentials(const std::string& strUser, const std::string& strPassword)
{
    std::string strCredentials;
    if (!m_curl || !JoinProxyText(strUser, strPassword, strCredentials)) {
        DebugLogPrintf("proxy credentials refused\n");
        return false;
    }
    return curl_easy_setopt(m_curl.Get(), CURLOPT_PROXYUSERPWD, strCredentials.c_str()) == CURLE_OK;
}

bool CCurlHttpClient::ApplyTlsVerification()
{
    // The Windows root store always; an extra CA file only when the owner
    // named one and it lies in the executable's folder.  A refused file
    // stops the transfer with its reason as the last error.
    if (m_strCaFile.empty())
        return true;
    char szFolder[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, szFolder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return RefuseCaFile("crt file name refused: no executable folder");
    std::string strPath(szFolder, n);
    strPath.resize(strPath.find_last_of("\\/") + 1);
    strPath += m_strCaFile;
    if (strPath.size() >= MAX_PATH || m_strCaFile.find_first_of("\\/:") != std::string::npos)
        return RefuseCaFile("crt file name refused");
    if (GetFileAttributesA(strPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return RefuseCaFile("crt file missing!");
    if (curl_easy_setopt(m_curl.Get(), CURLOPT_CAINFO, strPath.c_str()) != CURLE_OK)
        return RefuseCaFile("crt file refused by libcurl");
    return true;
}

bool CCurlHttpClient::RefuseCaFile(const char* szReason)
{
    m_strLastError = szReason;
    DebugLogPrintf("%s\n", szReason);
    return false;
}

TransferBounds CCurlHttpClient::GetTransferBounds() const
{
    return TransferBounds{kConnectTimeoutSeconds, static_cast<long>(m_nStallSeconds), static_cast<long>(m_nTimeout)};
}

bool CCurlHttpClient::ApplyCommonOptions()
{
    CURL* curl = m_curl.Get();
    ApplySecureTransferOptions(curl);
    if (!m_bVerifyTls) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    // The handle keeps its options across transfers: a callback switched off
    // since the last one must be taken off the handle too.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, m_pfnProgress ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_PROGRESSFUNCTION, m_pfnProgress);
    curl_easy_setopt(curl, CURLOPT_PROGRESSDATA, m_pfnProgress ? m_pProgressData : nullptr);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_strUserAgent.c_str());
    // A download of a large file may take long on a slow line: only a
    // transfer that stalls is given up, and the whole transfer is bounded
    // only when the owner asked for it.  A bound that libcurl refuses would
    // leave the one set before in place (the shared set-up's 20 s whole
    // bound, or the last transfer's): the transfer does not start then.
    const TransferBounds bounds = GetTransferBounds();
    if (curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, bounds.nConnectSeconds) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, bounds.nStallSeconds) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, bounds.nWholeSeconds) != CURLE_OK) {
        m_strLastError = "transfer bound refused by libcurl";
        DebugLogPrintf("%s (connect %ld s, stall %ld s, whole %ld s)\n", m_strLastError.c_str(),
                       bounds.nConnectSeconds, bounds.nStallSeconds, bounds.nWholeSeconds);
        return false;
    }
    return true;
}

// Runs the prepared transfer; true for a 2xx answer.  A failure leaves its
// text as the last error.
bool CCurlHttpClient::Perform(const char* szWhat)
{
    CURLcode code = CURLE_FAILED_INIT;
    try {
        code = curl_easy_perform(m_curl.Get());
    } catch (...) {
        DebugLogPrintf("exception at curl_easy_perform\n");
    }
    if (code != CURLE_OK) {
        m_strLastError = curl_easy_strerror(code);
        DebugLogPrintf("error curl %s: %s\n", szWhat, m_strLastError.c_str());
        return false;
    }
    long nStatus = 0;
    curl_easy_getinfo(m_curl.Get(), CURLINFO_RESPONSE_CODE, &nStatus);
    if (nStatus < 200 || nStatus > 299) {
        char szText[64];
        snprintf(szText, sizeof(szText), "http status code: %ld", nStatus);
        m_strLastError = szText;
        DebugLogPrintf("%s\n", szText);
        return false;
    }
    return true;
}

bool CCurlHttpClient::PostForm()
{
    if (!m_curl)
        return false;
    CURL* curl = m_curl.Get();
    curl_easy_setopt(curl, CURLOPT_URL, m_strUrl.c_str());
    if (!ApplyCommonOptions())
        return false;
    if (m_bVerifyTls && !ApplyTlsVerification())
        return false;
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlAppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_response);
    CurlForm form;
    for (const FormField& field : m_fields) {
        const bool bAdded = field.bIsFile ? form.AddFile(field.strName.c_str(), field.strValue)
                                          : form.AddText(field.strName.c_str(), field.strValue);
        if (!bAdded) {
            m_strLastError = "form field refused: " + field.strName;
            return false;
        }
    }
    curl_easy_setopt(curl, CURLOPT_HTTPPOST, form.Get());
    const bool bOk = Perform("post");
    curl_easy_setopt(curl, CURLOPT_HTTPPOST, static_cast<curl_httppost*>(nullptr));
    m_response.push_back('\0');
    return bOk;
}

bool CCurlHttpClient::PostJson(const std::string& strBody)
{
    if (!m_curl)
        return false;
    CURL* curl = m_curl.Get();
    curl_easy_setopt(curl, CURLOPT_URL, m_strUrl.c_str());
    CurlHeaderList headers;
    headers.Append("Content-Type: application/json");
    headers.Append("charsets: utf-8");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
    bool bOk = false;
    if (ApplyCommonOptions() && (!m_bVerifyTls || ApplyTlsVerification())) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlAppendToString);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_response);
        bOk = Perform("post");
    }
    // The header list and the body die with this call: the handle must not
    // keep pointers to them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, -1L);
    m_response.push_back('\0');
    return bOk;
}

bool CCurlHttpClient::Get()
{
    return GetInto(AcpToWide(m_strOutputFile));
}

bool CCurlHttpClient::GetInto(const std::wstring& strOutputFile)
{
    if (!m_curl)
        return false;
    CURL* curl = m_curl.Get();
    curl_easy_setopt(curl, CURLOPT_URL, m_strUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    if (!ApplyCommonOptions())
        return false;
    if (m_bVerifyTls && !ApplyTlsVerification())
        return false;

    // The body goes to "<output>.part" and replaces the output only when the
    // whole transfer succeeded.
    const std::wstring strPartFile = strOutputFile.empty() ? std::wstring() : strOutputFile + L".part";
    FilePtr pFile(strPartFile.empty() ? nullptr : _wfopen(strPartFile.c_str(), L"wb"));
    if (pFile) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, pFile.get());
    } else {
        m_response.clear();
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlAppendToString);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_response);
    }
    bool bOk = Perform("get");
    if (!pFile) {
        m_response.push_back('\0');
        return bOk;
    }
    if (fclose(pFile.release()) != 0)
        bOk = false;
    if (bOk && !MoveFileExW(strPartFile.c_str(), strOutputFile.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DebugLogPrintf("error curl get: cannot replace the output file (%lu)\n", GetLastError());
        bOk = false;
    }
    if (!bOk)
        DeleteFileW(strPartFile.c_str());
    return bOk;
}

bool CCurlHttpClient::PostFormWithFallback()
{
    return PostWithFallback(&CCurlHttpClient::PostFormBody, std::string());
}

bool CCurlHttpClient::PostJsonWithFallback(const std::string& strBody)
{
    return PostWithFallback(&CCurlHttpClient::PostJson, strBody);
}

bool CCurlHttpClient::PostWithFallback(bool (CCurlHttpClient::*pfnPost)(const std::string&),
                                       const std::string& strBody)
{
    if (!m_pSelector)
        return false;
    for (int i = m_pSelector->PickEntry(); i != -1; i = m_pSelector->PickEntry()) {
        std::string strUrl = m_pSelector->GetEntryUrl(i);
        if (!m_pSelector->GetIndex().empty())
            strUrl += "?index=" + m_pSelector->GetIndex();
        SetUrl(strUrl);
        // What this region appends is cut off again when it fails; what the
        // buffer held before (earlier POSTs' bodies) stays.
        const size_t nKept = m_response.size();
        if ((this->*pfnPost)(strBody))
            return true;
        m_pSelector->DisableEntry(i);
        m_response.resize(nKept);
    }
    DebugLogPrintf("Error: there is no available url");
    return false;
}

void CCurlHttpClientWide::SetOutputFileUtf8(const std::string& strPath)
{
    m_strOutputFileWide = Utf8ToUtf16(strPath);
}

}  // namespace libhelmkit
