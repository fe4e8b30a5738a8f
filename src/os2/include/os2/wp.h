// Workplace objects: an object ID in angle brackets from the objects registry,
// or the path of an existing program, file or folder.
#pragma once

#include <os2/types.h>

#define OPEN_UNKNOWN (-1)
#define OPEN_DEFAULT 0
#define OPEN_CONTENTS 1
#define OPEN_SETTINGS 2
#define OPEN_HELP 3
#define OPEN_RUNNING 4
#define OPEN_PROMPTDLG 5
#define OPEN_TREE 101
#define OPEN_DETAILS 102
#define OPEN_PALETTE 121

OS2_BEGIN_DECLS

OS2_API HOBJECT WinQueryObject(PCSZ pszObjectID);
OS2_API BOOL WinOpenObject(HOBJECT hObject, ULONG ulView, BOOL fFlag);

OS2_END_DECLS
