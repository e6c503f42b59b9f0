// stats_driver's commands for the in-house HTTP client:
//
//   http kind=form|json|get[,...] [url=] [api= region= test= index=] [fields=a:1,b:2]
//        [file_field=name:path] [body=] [out=] [verify=0] [ca=] [timeout=] [stall=]
//        [repeat=] [wide=1] [progress=abort] [progress_off_after=N]
//
// Runs one transfer per kind in the list (the last kind again up to
// "repeat" transfers) on one client; wide=1 uses the variant without error
// texts; progress=abort sets a progress callback that aborts the transfer,
// switched off again after N transfers.  Prints tries= (each transfer's
// result), ok= (the last one's), error= and response= (zero bytes shown as
// "\0").
//
//   token-upload tokens= [email= machine_id= app_id= app_platform= language=]
//
// The user-profile client's token upload; prints result= (its code).
#include "http_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/libhelmkit/HelmCurlHttpClient.h"
#include "webstats/WebStatsManager.h"

using libhelmkit::CCurlHttpClient;
using libhelmkit::CCurlHttpClientWide;

namespace {

template <typename Client>
std::unique_ptr<Client> MakeClient(const DriverArgs& args)
{
    if (args.Get("api").empty())
        return std::unique_ptr<Client>(new Client());
    std::unique_ptr<Client> client(new Client(args.Get("api"), args.Get("region", "ENU"), args.Get("test") == "1"));
    client->SetIndex(args.Get("index"));
    return client;
}

void SetOutputFile(CCurlHttpClient& client, const std::string& path)
{
    client.m_strOutputFile = path;
}

void SetOutputFile(CCurlHttpClientWide& client, const std::string& path)
{
    client.SetOutputFileUtf8(path);
}

void AddFields(CCurlHttpClient& client, const DriverArgs& args)
{
    std::string fields = args.Get("fields");
    while (!fields.empty()) {
        const size_t comma = fields.find(',');
        const std::string pair = fields.substr(0, comma);
        const size_t colon = pair.find(':');
        client.AddFormField(pair.substr(0, colon), colon == std::string::npos ? "" : pair.substr(colon + 1), false);
        fields = comma == std::string::npos ? "" : fields.substr(comma + 1);
    }
    const std::string file = args.Get("file_field");
    if (!file.empty()) {
        const size_t colon = file.find(':');
        client.AddFormField(file.substr(0, colon), file.substr(colon + 1), true);
    }
}

std::vector<std::string> SplitKinds(const std::string& kinds)
{
    std::vector<std::string> list;
    size_t start = 0;
    for (size_t comma; (comma = kinds.find(',', start)) != std::string::npos; start = comma + 1)
        list.push_back(kinds.substr(start, comma - start));
    list.push_back(kinds.substr(start));
    return list;
}

template <typename Client>
bool RunOnce(Client& client, const std::string& kind, const DriverArgs& args)
{
    const bool bFallback = !args.Get("api").empty();
    if (kind == "json")
        return bFallback ? client.PostJsonWithFallback(args.Get("body")) : client.PostJson(args.Get("body"));
    if (kind == "get")
        return client.Get();
    return bFallback ? client.PostFormWithFallback() : client.PostForm();
}

int AbortTransfer(void*, double, double, double, double)
{
    return 1;
}

template <typename Client>
int RunHttpWith(const DriverArgs& args)
{
    std::unique_ptr<Client> client = MakeClient<Client>(args);
    client->SetUrl(args.Get("url"));
    client->m_bVerifyTls = args.Get("verify", "1") == "1";
    SetOutputFile(*client, args.Get("out"));
    client->m_strCaFile = args.Get("ca");
    if (!args.Get("timeout").empty())
        client->SetTimeout(static_cast<unsigned>(std::strtoul(args.Get("timeout").c_str(), nullptr, 10)));
    if (!args.Get("stall").empty())
        client->m_nStallSeconds = static_cast<unsigned>(std::strtoul(args.Get("stall").c_str(), nullptr, 10));
    if (args.Get("progress") == "abort")
        client->SetProgressCallback(AbortTransfer, nullptr);
    const int nProgressOffAfter = std::atoi(args.Get("progress_off_after", "-1").c_str());
    AddFields(*client, args);

    const std::vector<std::string> kinds = SplitKinds(args.Get("kind", "form"));
    const int nTransfers = std::max(static_cast<int>(kinds.size()), std::atoi(args.Get("repeat", "1").c_str()));
    bool bOk = false;
    std::string tries;
    for (int i = 0; i < nTransfers; ++i) {
        if (i == nProgressOffAfter)
            client->SetProgressCallback(nullptr, nullptr);
        bOk = RunOnce(*client, kinds[std::min(static_cast<size_t>(i), kinds.size() - 1)], args);
        tries += std::string(tries.empty() ? "" : ",") + (bOk ? "1" : "0");
    }

    std::string response;
    for (char ch : client->GetResponseText())
        response += ch == '\0' ? std::string("\\0") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
    std::printf("\ntries=%s\nok=%d\nerror=%s\nresponse=%s\n", tries.c_str(), bOk ? 1 : 0,
                client->GetLastErrorText().c_str(), response.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int RunHttpCommand(const DriverArgs& args)
{
    if (args.Get("wide") == "1")
        return RunHttpWith<CCurlHttpClientWide>(args);
    return RunHttpWith<CCurlHttpClient>(args);
}

int RunTokenUploadCommand(const DriverArgs& args)
{
    WebStatsConfig config;
    config.email = args.Get("email", "u@tarnix.example");
    config.machine_id = args.Get("machine_id", "M1");
    config.app_id = args.Get("app_id", "rillvane_dazad");
    config.app_platform = args.Get("app_platform", "x86");
    config.language = args.Get("language", "ENU");
    boost::shared_ptr<WebStatsManager> manager(new WebStatsManager(config));
    std::printf("\nresult=%d\n", manager->UploadWebToken(args.Get("tokens")));
    std::fflush(stdout);
    return 0;
}
