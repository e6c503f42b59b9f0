// The upload of a statistics report as a multipart form, and the check of
// the service's reply.
#include <windows.h>
#include <shlwapi.h>

#include "foundation/Encoding.h"
#include "foundation/JsonObject.h"
#include "webstats/CurlTransfer.h"
#include "webstats/StatsClientBase.h"

namespace {

// The statistics service decodes "json_data" of an encoded upload with the
// same 64 characters, and encodes its reply with them.
const char* const kStatsAlphabet = "Mq8*Zt2WbX5-cVn0LkJ7hGf4DsA1pOi9UyT3rEw6QaSdFgHjKlPoIuYeRzCxBvNm";

void SetFormPostOptions(CURL* curl, curl_httppost* pForm, std::string* pReply)
{
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPPOST, pForm);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlAppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, pReply);
    ApplySecureTransferOptions(curl);
}

}  // namespace

bool IsReportAccepted(const std::string& strReply, int nMode)
{
    std::string strText = nMode == kUploadEncoded ? CustomBase64Decode(strReply, kStatsAlphabet) : strReply;
    CJsonObject reply;
    if (!reply.Parse(strText) || reply.IsEmpty())
        return false;
    CJsonObject result;
    if (!reply.Get("result", result) || result.IsEmpty())
        return false;
    bool bRes = false;
    return result.Get("res", bRes) && bRes;
}

bool StatsClientBase::UploadReport(std::string strUrl, std::string strIndex, std::string strJson,
                                   std::string strUploadType, std::string strFilePath, int nMode)
{
    // The form outlives the handle that refers to it.
    CurlForm form;
    CurlEasy curl;
    std::string strReply;
    const std::string strRequestUrl = strUrl + "?index=" + strIndex;
    if (!curl)
        return false;
    curl_easy_setopt(curl.Get(), CURLOPT_URL, strRequestUrl.c_str());

    form.AddText("index", strIndex);
    if (nMode == kUploadEncoded)
        form.AddText("hash", "2");
    form.AddText("json_data", nMode == kUploadEncoded ? CustomBase64Encode(strJson, kStatsAlphabet) : strJson);
    if (!strFilePath.empty() && PathFileExistsA(strFilePath.c_str())) {
        form.AddText("upload_type", strUploadType);
        form.AddFile("upload_file", strFilePath);
    }

    SetFormPostOptions(curl.Get(), form.Get(), &strReply);
    // An upload never runs past the time its caller has left.
    const DWORD dwLeft = UploadTimeLeftMs();
    if (dwLeft == 0)
        return false;
    if (dwLeft < static_cast<DWORD>(kTransferTimeoutSeconds * 1000))
        curl_easy_setopt(curl.Get(), CURLOPT_TIMEOUT_MS, static_cast<long>(dwLeft));
    if (curl_easy_perform(curl.Get()) != CURLE_OK)
        return false;
    return IsReportAccepted(strReply, nMode);
}

bool StatsClientBase::PostMachineInfo(std::string strUrl, std::string strMachineId, std::string strEmail,
                                      std::string strDomain, std::string* pReply)
{
    CJsonObject info;
    info.Add("machine_id", strMachineId);
    info.Add("email", strEmail);
    info.Add("domain", strDomain);

    // The form outlives the handle that refers to it.
    CurlForm form;
    CurlEasy curl;
    std::string strReply;
    if (!curl)
        return false;
    curl_easy_setopt(curl.Get(), CURLOPT_URL, strUrl.c_str());
    form.AddText("json_data", info.ToString());
    SetFormPostOptions(curl.Get(), form.Get(), &strReply);
    if (curl_easy_perform(curl.Get()) != CURLE_OK)
        return false;
    if (pReply)
        *pReply = strReply;
    return true;
}
