#pragma once
// An HTTP(S) client over one libcurl easy handle: multipart form and JSON
// POSTs, GETs into a file or into memory, and POSTs that fall back over the
// maker's regional API endpoints.  One transfer at a time, on one thread.
//
// Every transfer verifies the server's certificate and host name against the
// Windows root store and gives up when it cannot connect or stalls; only a
// 2xx answer counts as success, so a regional fallback moves on after a 4xx
// or 5xx.

#include <curl/curl.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/libhelmkit/CurlHandles.h"
#include "foundation/libhelmkit/HelmApiUrlSelector.h"

namespace libhelmkit {

struct FormField {
    std::string strName;
    std::string strValue;
    bool bIsFile = false;   // the value names a local file sent as a file part
};

// Proxy texts ("host:port", "user:password") are formed in a buffer of this
// size; longer ones are refused.
constexpr size_t kProxyTextSize = 260;

// A transfer that moves fewer bytes than this a second for the stall time is
// given up, however long it has run; one that keeps moving runs to its end.
constexpr long kStallBytesPerSecond = 1;
constexpr unsigned kStallSeconds = 20;

// The longest whole bound, in seconds: the largest that libcurl takes
// (CURLOPT_TIMEOUT refuses more than INT_MAX / 1000, about 24.8 days).
constexpr unsigned kMaxWholeSeconds = INT_MAX / 1000;

// What a transfer gives up after, in seconds.
struct TransferBounds {
    long nConnectSeconds;   // to reach the server, TLS included
    long nStallSeconds;     // below kStallBytesPerSecond this long
    long nWholeSeconds;     // the whole transfer; 0: no bound
};

class CCurlHttpClient {
public:
    CCurlHttpClient();
    CCurlHttpClient(const std::map<std::string, std::string>& mapUrls, const std::string& strPreferredRegion);
    // A selector over the production or test endpoints of the API path.
    CCurlHttpClient(const std::string& strApiPath, const std::string& strPreferredRegion, bool bTestServer);
    ~CCurlHttpClient();
    CCurlHttpClient(const CCurlHttpClient&) = delete;
    CCurlHttpClient& operator=(const CCurlHttpClient&) = delete;

    void SetUrl(const std::string& strUrl) { m_strUrl = strUrl; }
    void AddFormField(const std::string& strName, const std::string& strValue, bool bIsFile);
    void ClearFormFields() { m_fields.clear(); }
    // Seconds for a whole transfer; 0: none (a stalled transfer still ends).
    // More than kMaxWholeSeconds is cut to it.
    void SetTimeout(unsigned nSeconds) { m_nTimeout = nSeconds < kMaxWholeSeconds ? nSeconds : kMaxWholeSeconds; }
    void SetIndex(const std::string& strIndex);
    // A null function switches progress reports off again.
    void SetProgressCallback(curl_progress_callback pfnProgress, void* pData);
    // The bounds the next transfer runs with.
    TransferBounds GetTransferBounds() const;

    // Proxy settings apply to the handle at once and stay for later
    // transfers.  Kinds: 0 HTTP, 1 SOCKS5, 2 SOCKS4A, 3 SOCKS4; others are
    // ignored.  The texts return false when too long or without a handle.
    void SetProxyType(int nKind);
    bool SetProxy(const std::string& strHost, const std::string& strPort);
    bool SetProxyCredentials(const std::string& strUser, const std::string& strPassword);

    // Each returns true only for a completed transfer answered with a 2xx
    // status.  A transfer whose bounds libcurl refuses does not start (the
    // last error says so).  A POST appends its body and one zero byte to the
    // response buffer, after the bodies of earlier POSTs (ClearResponse
    // empties it).
    bool PostForm();
    bool PostJson(const std::string& strBody);
    // Into m_strOutputFile when set (written to a temporary file beside it
    // and renamed on success, so a failed transfer leaves no partial file),
    // else into the response buffer, emptied first.
    bool Get();
    // The buffer is appended to as by a single POST, with the answer of the
    // region that took it: what a failed region appended is cut off again
    // before the next one is tried, so the bodies of earlier POSTs stay, and
    // when no region takes it the buffer is as it was before the call.
    bool PostFormWithFallback();
    bool PostJsonWithFallback(const std::string& strBody);

    std::string GetResponseText() const { return std::string(m_response.begin(), m_response.end()); }
    void ClearResponse() { m_response.clear(); }
    std::string GetLastErrorText() const { return m_strLastError; }
    void SetLastErrorText(const std::string& strText) { m_strLastError = strText; }

    // Set by the owner directly.
    bool m_bVerifyTls = true;
    // A bare file name of an extra CA file in the executable's folder; empty:
    // the Windows root store alone.
    std::string m_strCaFile;
    std::string m_strOutputFile;   // ANSI path
    // How long a transfer may move less than kStallBytesPerSecond.  libcurl
    // takes a long: more than LONG_MAX is refused, and transfers fail.
    unsigned m_nStallSeconds = kStallSeconds;

protected:
    // The GET into the given file (empty: into memory).
    bool GetInto(const std::wstring& strOutputFile);
    bool Perform(const char* szWhat);

private:
    bool PostWithFallback(bool (CCurlHttpClient::*pfnPost)(const std::string&), const std::string& strBody);
    bool PostFormBody(const std::string&) { return PostForm(); }
    // False, with the last error set, when libcurl refuses a bound.
    bool ApplyCommonOptions();
    bool ApplyTlsVerification();
    // Stores the reason as the last error; false.
    bool RefuseCaFile(const char* szReason);

    CurlEasy m_curl;
    std::vector<FormField> m_fields;
    unsigned m_nTimeout = 0;
    std::string m_strUrl;
    std::string m_strUserAgent = "Tarnix";
    std::string m_response;
    curl_progress_callback m_pfnProgress = nullptr;
    void* m_pProgressData = nullptr;
    std::string m_strLastError;
    std::unique_ptr<CApiUrlSelector> m_pSelector;
};

// The same client with a UTF-16 output file, set from UTF-8 text, and no
// last-error text: failed transfers are only logged.
class CCurlHttpClientWide : public CCurlHttpClient {
public:
    using CCurlHttpClient::CCurlHttpClient;

    void SetOutputFileUtf8(const std::string& strPath);
    bool Get() { return Forget(GetInto(m_strOutputFileWide)); }
    bool PostForm() { return Forget(CCurlHttpClient::PostForm()); }
    bool PostJson(const std::string& strBody) { return Forget(CCurlHttpClient::PostJson(strBody)); }
    bool PostFormWithFallback() { return Forget(CCurlHttpClient::PostFormWithFallback()); }
    bool PostJsonWithFallback(const std::string& strBody)
    {
        return Forget(CCurlHttpClient::PostJsonWithFallback(strBody));
    }

private:
    bool Forget(bool bResult)
    {
        SetLastErrorText(std::string());
        return bResult;
    }
    std::wstring m_strOutputFileWide;
};

}  // namespace libhelmkit
