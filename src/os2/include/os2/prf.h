// Profile functions over OS/2 binary profile (.INI) files.
#pragma once

#include <os2/errors.h>
#include <os2/types.h>

#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)0xFFFFFFFFu)
#define HINI_SYSTEMPROFILE ((HINI)0xFFFFFFFEu)
#define HINI_USER HINI_USERPROFILE
#define HINI_SYSTEM HINI_SYSTEMPROFILE

OS2_BEGIN_DECLS

// Creates an empty profile when the file does not exist; NULLHANDLE (with a PM
// error) when the file cannot be opened or is not a sound profile.
OS2_API HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
OS2_API BOOL PrfCloseProfile(HINI hini);
// App NULL: size of the application list; key NULL: size of the key list of
// the app (each name with its NUL, plus one more NUL). Missing: FALSE.
OS2_API BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
OS2_API BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBuffLen);
OS2_API ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                                    ULONG cchBufferMax);
OS2_API LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);
// Data NULL deletes the key; key NULL deletes the app; app NULL clears all.
OS2_API BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLen);
OS2_API BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

OS2_END_DECLS
