// Profile functions over OS/2 binary profile (.INI) files.
//
// Names of applications and keys are matched exactly (letter case counts).
// Stored order is kept: a new application or key goes to the end, an
// overwritten key keeps its place. Every write goes to the file at once, as
// one atomic replacement that re-applies the change to the file's current
// content under the profile's writer lock, so writers in other processes are
// not lost. A writer waits a few seconds at most for that lock; when another
// writer keeps it longer, the write fails with PMERR_OPENING_INI_FILE and
// changes nothing. Reads take no lock and see what other processes wrote (the
// file is re-read when it changed).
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
// error) when the file cannot be opened or is not a sound profile:
// PMERR_INI_FILE_CORRUPT for a damaged file (also a 0-byte one), which is then
// never written to; PMERR_OPENING_INI_FILE when it cannot be read or created.
// The hab is accepted as is. HINI_USERPROFILE, HINI_SYSTEMPROFILE and
// HINI_PROFILE are not provided: calls with them fail with
// PMERR_INVALID_INI_FILE_HANDLE, like any handle that is not open.
OS2_API HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
OS2_API BOOL PrfCloseProfile(HINI hini);
// App NULL: size of the application list; key NULL: size of the key list of
// the app (each name with its NUL, plus one more NUL). Missing app or key:
// FALSE, *pulReqLen 0, PMERR_NOT_IN_IDX.
OS2_API BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
// Copies a value, or a list as above (app or key NULL). On return
// *pulBuffLen is the bytes copied; for a list, the length without the final
// NUL. A buffer too small receives what fits and the call fails with
// PMERR_BUFFER_TOO_SMALL (*pulBuffLen = bytes copied).
OS2_API BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBuffLen);
// Copies the stored string (its bytes up to the first NUL, or all of them when
// it has none) with a NUL and returns the bytes placed, NUL included. Missing
// key: the default instead; default NULL: returns 0 (PMERR_NOT_IN_IDX). A
// string longer than the buffer is cut to cchBufferMax - 1 bytes and NUL-ended;
// the result is then cchBufferMax and the PM error PMERR_BUFFER_TOO_SMALL.
// App or key NULL: the list as PrfQueryProfileData gives it; result is its
// length without the final NUL, or the bytes copied when it was cut.
OS2_API ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                                    ULONG cchBufferMax);
// The stored decimal string as a number (leading blanks and a sign allowed;
// no digits read as 0); the default when the key is missing.
OS2_API LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);
// Data NULL deletes the key (deleting the last key deletes the app); key NULL
// (with data NULL) deletes the app; app, key and data NULL clear the profile.
// Deleting what is not there fails with PMERR_NOT_IN_IDX. Non-NULL data with
// length 0 stores an empty value. At most 65535 bytes per value; names must be
// non-empty. Fails with PMERR_INI_FILE_CORRUPT, leaving the file untouched,
// when the file on disk has been damaged since it was opened, and with
// PMERR_OPENING_INI_FILE, also leaving it untouched, when the process may not
// write the file itself (its own permission counts, as for open(2) with
// O_RDWR: mode 0444 or another user's file is refused, though the folder
// would allow a rename; root may write what the kernel lets it). A write
// replaces the file with a new one of the same mode and, where the process may
// set them (root; a member of the group for the group), the same owner and
// group. A profile opened through a symbolic link is written where the link
// pointed at open; the link stays.
OS2_API BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLen);
// Stores the string with its NUL; NULL deletes as PrfWriteProfileData does.
OS2_API BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

// Extensions of this layer (no OS/2 counterpart). Between begin and end, the
// writes on this handle change only what the handle reads; end with fCommit
// TRUE (or closing the profile) puts them into the file in one atomic write,
// merged with the file's content as single writes are; fCommit FALSE drops
// them. Batches do not nest (PMERR_INVALID_PARM).
OS2_API BOOL os2_prf_begin_batch(HINI hini);
OS2_API BOOL os2_prf_end_batch(HINI hini, BOOL fCommit);

OS2_END_DECLS
