#include "webstats/StatsClientBase.h"

boost::mutex g_StatsFetchMutex;
boost::mutex g_WebStatsFactoryMutex;

namespace {
boost::mutex g_TokenIdMutex;
std::string g_StatsTokenId;
}

std::string GetStatsTokenId()
{
    boost::mutex::scoped_lock lock(g_TokenIdMutex);
    return g_StatsTokenId;
}

StatsClientBase::StatsClientBase() = default;
StatsClientBase::~StatsClientBase() = default;

void StatsClientBase::SetAppFrom(const std::string& strAppFrom)
{
    boost::mutex::scoped_lock lock(m_identityMutex);
    m_strAppFrom = strAppFrom;
}

std::string StatsClientBase::FetchUserProfile(std::string, std::string, std::string, bool) { return {}; }

int StatsClientBase::GetTokenFromCookies(const std::string&)
{
    m_bCookieCheckDone = true;
    return 0;
}

bool StatsClientBase::UploadReport(std::string, std::string, std::string, std::string, std::string, int)
{
    return false;
}
