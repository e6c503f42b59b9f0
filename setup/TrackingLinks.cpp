#include "setup/TrackingLinks.h"

#include <cctype>
#include <locale>

#include "foundation/Encoding.h"
#include "foundation/StringUtil.h"

namespace {

std::string ToLowerClassic(const std::string& text)
{
    const std::locale& classic = std::locale::classic();
    std::string lower(text);
    for (char& c : lower)
        c = std::tolower(c, classic);
    return lower;
}

std::string RemoveDots(std::string text)
{
    return ReplaceAll(text, ".", "");
}

std::string EncodedBase64(const std::string& bytes)
{
    return UrlEncode(Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Puts the block after every "?" of the address.
std::string InsertAfterEveryQuestionMark(std::string address, const std::string& block)
{
    return ReplaceAll(address, "?", "?" + block);
}

} // namespace

std::string AppendTrackingQuery(std::string address, const TrackingContext& context, bool popup, int suffixKind,
                                const std::string& extra)
{
    if (address.find('?') == std::string::npos)
        address += "?";
    const std::string company = ToLowerClassic(context.company);
    const std::string product = ToLowerClassic(context.productKey);
    std::string block = "c_bm=" + company + "&c_app=" + product + "&c_sys=" + (context.x64 ? "x64" : "x86") +
                        (popup ? "&c_dt=popup" : "&c_dt=click") +
                        (context.installMode ? "&c_wh=install" : "&c_wh=uninstall");
    if (address.find("&c_ad=") == std::string::npos) {
        block += "&c_ad=" + company + "_" + product;
        switch (suffixKind) {
        case kTrackingSuffixThankYou: block += "_thankyou"; break;
        case kTrackingSuffixOldVersion: block += "_intsall_old"; break;
        case kTrackingSuffixExtra: block += "_" + extra; break;
        default: break;
        }
    }
    block += "&c_ver=" + RemoveDots(context.version) + "&";
    return InsertAfterEveryQuestionMark(address, block);
}

std::string AppendAppFromQuery(std::string address, const std::string& appFrom)
{
    if (appFrom.empty())
        return address;
    const std::string pair = "c_app_from=" + UrlEncode(appFrom);
    if (address.find('?') == std::string::npos)
        return address + "?" + pair;
    return InsertAfterEveryQuestionMark(address, pair + "&");
}

std::string AppendClientQuery(std::string address, const std::string& machineId, const std::string& userIdentity,
                              const std::string& token)
{
    std::string pairs = "client_m=" + EncodedBase64(machineId);
    if (!userIdentity.empty())
        pairs += "&client_e=" + EncodedBase64(userIdentity);
    if (!token.empty())
        pairs += "&client_t=" + UrlEncode(token);
    if (address.find('?') == std::string::npos)
        return address + "?" + pairs;
    return InsertAfterEveryQuestionMark(address, pairs + "&");
}
