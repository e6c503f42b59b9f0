#include "foundation/KnownFolderPaths.h"

#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Every known-folder id of the SDK, for a system whose manager cannot list
// its own.
const KNOWNFOLDERID* const kSdkFolderIds[] = {
    &FOLDERID_AccountPictures, &FOLDERID_AddNewPrograms, &FOLDERID_AdminTools, &FOLDERID_AllAppMods,
    &FOLDERID_AppCaptures, &FOLDERID_AppDataDesktop, &FOLDERID_AppDataDocuments, &FOLDERID_AppDataFavorites,
    &FOLDERID_AppDataProgramData, &FOLDERID_AppsFolder, &FOLDERID_ApplicationShortcuts, &FOLDERID_AppUpdates,
    &FOLDERID_CameraRoll, &FOLDERID_CameraRollLibrary, &FOLDERID_CDBurning, &FOLDERID_ChangeRemovePrograms,
    &FOLDERID_CommonAdminTools, &FOLDERID_CommonOEMLinks, &FOLDERID_CommonPrograms, &FOLDERID_CommonStartMenu,
    &FOLDERID_CommonStartMenuPlaces, &FOLDERID_CommonStartup, &FOLDERID_CommonTemplates,
    &FOLDERID_ComputerFolder, &FOLDERID_ConflictFolder, &FOLDERID_ConnectionsFolder, &FOLDERID_Contacts,
    &FOLDERID_ControlPanelFolder, &FOLDERID_Cookies, &FOLDERID_CurrentAppMods, &FOLDERID_Desktop,
    &FOLDERID_DevelopmentFiles, &FOLDERID_Device, &FOLDERID_DeviceMetadataStore, &FOLDERID_Documents,
    &FOLDERID_DocumentsLibrary, &FOLDERID_Downloads, &FOLDERID_Favorites, &FOLDERID_Fonts, &FOLDERID_Games,
    &FOLDERID_GameTasks, &FOLDERID_History, &FOLDERID_HomeGroup, &FOLDERID_HomeGroupCurrentUser,
    &FOLDERID_ImplicitAppShortcuts, &FOLDERID_InternetCache, &FOLDERID_InternetFolder, &FOLDERID_Libraries,
    &FOLDERID_Links, &FOLDERID_LocalAppData, &FOLDERID_LocalAppDataLow, &FOLDERID_LocalDocuments,
    &FOLDERID_LocalDownloads, &FOLDERID_LocalizedResourcesDir, &FOLDERID_LocalMusic, &FOLDERID_LocalPictures,
    &FOLDERID_LocalVideos, &FOLDERID_Music, &FOLDERID_MusicLibrary, &FOLDERID_NetHood, &FOLDERID_NetworkFolder,
    &FOLDERID_Objects3D, &FOLDERID_OneDrive, &FOLDERID_OriginalImages, &FOLDERID_PhotoAlbums,
    &FOLDERID_Pictures, &FOLDERID_PicturesLibrary, &FOLDERID_Playlists, &FOLDERID_PrintHood,
    &FOLDERID_PrintersFolder, &FOLDERID_Profile, &FOLDERID_ProgramData, &FOLDERID_ProgramFiles,
    &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesCommon,
    &FOLDERID_ProgramFilesCommonX64, &FOLDERID_ProgramFilesCommonX86, &FOLDERID_Programs, &FOLDERID_Public,
    &FOLDERID_PublicDesktop, &FOLDERID_PublicDocuments, &FOLDERID_PublicDownloads, &FOLDERID_PublicGameTasks,
    &FOLDERID_PublicLibraries, &FOLDERID_PublicMusic, &FOLDERID_PublicPictures, &FOLDERID_PublicRingtones,
    &FOLDERID_PublicUserTiles, &FOLDERID_PublicVideos, &FOLDERID_QuickLaunch, &FOLDERID_Recent,
    &FOLDERID_RecordedCalls, &FOLDERID_RecordedTVLibrary, &FOLDERID_RecycleBinFolder, &FOLDERID_ResourceDir,
    &FOLDERID_RetailDemo, &FOLDERID_Ringtones, &FOLDERID_RoamingAppData, &FOLDERID_RoamingTiles,
    &FOLDERID_RoamedTileImages, &FOLDERID_SampleMusic, &FOLDERID_SamplePictures, &FOLDERID_SamplePlaylists,
    &FOLDERID_SampleVideos, &FOLDERID_SavedGames, &FOLDERID_SavedPictures, &FOLDERID_SavedPicturesLibrary,
    &FOLDERID_SavedSearches, &FOLDERID_Screenshots, &FOLDERID_SEARCH_MAPI, &FOLDERID_SEARCH_CSC,
    &FOLDERID_SearchHistory, &FOLDERID_SearchHome, &FOLDERID_SearchTemplates, &FOLDERID_SendTo,
    &FOLDERID_SidebarDefaultParts, &FOLDERID_SidebarParts, &FOLDERID_SkyDrive, &FOLDERID_SkyDriveCameraRoll,
    &FOLDERID_SkyDriveDocuments, &FOLDERID_SkyDriveMusic, &FOLDERID_SkyDrivePictures, &FOLDERID_StartMenu,
    &FOLDERID_StartMenuAllPrograms, &FOLDERID_Startup, &FOLDERID_SyncManagerFolder,
    &FOLDERID_SyncResultsFolder, &FOLDERID_SyncSetupFolder, &FOLDERID_System, &FOLDERID_SystemX86,
    &FOLDERID_Templates, &FOLDERID_UserPinned, &FOLDERID_UserProfiles, &FOLDERID_UserProgramFiles,
    &FOLDERID_UserProgramFilesCommon, &FOLDERID_UsersFiles, &FOLDERID_UsersLibraries, &FOLDERID_Videos,
    &FOLDERID_VideosLibrary, &FOLDERID_Windows,
};

// COM for the calling thread while the manager is asked; a thread that has
// it already keeps it as it is.
class ScopedCom
{
public:
    ScopedCom() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ScopedCom()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;

private:
    HRESULT m_hr;
};

// The ids the known-folder manager lists; empty when it cannot be asked.
std::vector<KNOWNFOLDERID> ManagerFolderIds()
{
    std::vector<KNOWNFOLDERID> ids;
    ScopedCom com;
    IKnownFolderManager* manager = nullptr;
    if (FAILED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                reinterpret_cast<void**>(&manager))) ||
        !manager)
        return ids;
    KNOWNFOLDERID* listed = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&listed, &count)) && listed)
        ids.assign(listed, listed + count);
    CoTaskMemFree(listed);
    manager->Release();
    return ids;
}

// The folder's path, also when it does not exist (yet); empty for a
// virtual folder.
std::wstring KnownFolderPath(REFKNOWNFOLDERID id, HANDLE token)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, token, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

} // namespace

std::vector<std::wstring> GetKnownFolderPaths(HANDLE token)
{
    std::vector<KNOWNFOLDERID> ids = ManagerFolderIds();
    if (ids.empty())
        for (const KNOWNFOLDERID* id : kSdkFolderIds)
            ids.push_back(*id);
    std::vector<std::wstring> paths;
    for (const KNOWNFOLDERID& id : ids) {
        std::wstring path = KnownFolderPath(id, token);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}
