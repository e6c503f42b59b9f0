// stats_driver's commands for the in-house HTTP client:
//
//   http kind=form|json|get [url=] [api= region= test= index=] [fields=a:1,b:2]
//        [file_field=name:path] [body=] [out=] [verify=0] [timeout=] [repeat=]
//
// Prints ok=, error= and response= (zero bytes shown as "\0").
//
//   token-upload tokens= [email= machine_id= app_id= app_platform= language=]
//
// The user-profile client's token upload; prints result= (its code).
#include "http_commands.h"

#include <cstdio>
#include <memory>

#include "foundation/libhelmkit/HelmCurlHttpClient.h"
#include "webstats/WebStatsManager.h"

using libhelmkit::CCurlHttpClient;

namespace {

std::unique_ptr<CCurlHttpClient> MakeClient(const DriverArgs& args)
{
    if (args.Get("api").empty())
        return std::unique_ptr<CCurlHttpClient>(new CCurlHttpClient());
    std::unique_ptr<CCurlHttpClient> client(
        new CCurlHttpClient(args.Get("api"), args.Get("region", "ENU"), args.Get("test") == "1"));
    client->SetIndex(args.Get("index"));
    return client;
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

bool RunOnce(CCurlHttpClient& client, const DriverArgs& args)
{
    const std::string kind = args.Get("kind", "form");
    const bool bFallback = !args.Get("api").empty();
    if (kind == "json")
        return bFallback ? client.PostJsonWithFallback(args.Get("body")) : client.PostJson(args.Get("body"));
    if (kind == "get")
        return client.Get();
    return bFallback ? client.PostFormWithFallback() : client.PostForm();
}

}  // namespace

int RunHttpCommand(const DriverArgs& args)
{
    std::unique_ptr<CCurlHttpClient> client = MakeClient(args);
    client->SetUrl(args.Get("url"));
    client->m_bVerifyTls = args.Get("verify", "1") == "1";
    client->m_strOutputFile = args.Get("out");
    client->m_strCaFile = args.Get("ca");
    if (!args.Get("timeout").empty())
        client->SetTimeout(static_cast<unsigned>(std::atoi(args.Get("timeout").c_str())));
    AddFields(*client, args);

    bool bOk = false;
    const int nRepeat = std::atoi(args.Get("repeat", "1").c_str());
    for (int i = 0; i < nRepeat; ++i)
        bOk = RunOnce(*client, args);

    std::string response;
    for (char ch : client->GetResponseText())
        response += ch == '\0' ? std::string("\\0") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
    std::printf("\nok=%d\nerror=%s\nresponse=%s\n", bOk ? 1 : 0, client->GetLastErrorText().c_str(),
                response.c_str());
    std::fflush(stdout);
    return 0;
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
