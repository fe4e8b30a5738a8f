// Base types of the OS/2 layer: the platform's names and widths, written by us.
// Handles are 32-bit values as on the platform; message parameters are
// pointer-sized so that they can carry pointers on a 64-bit host.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define OS2_API __attribute__((visibility("default")))
// Marks a symbol that a module (program or library) exports to the layer.
#define OS2_MODULE_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define OS2_BEGIN_DECLS extern "C" {
#define OS2_END_DECLS }
#else
#define OS2_BEGIN_DECLS
#define OS2_END_DECLS
#endif

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
typedef ULONG BOOL;
typedef ULONG APIRET;
typedef void* PVOID;
typedef char* PSZ;
typedef const char* PCSZ;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef BYTE* PBYTE;
typedef CHAR* PCHAR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef ULONG LHANDLE;
#define NULLHANDLE ((LHANDLE)0)

typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HWND;
typedef LHANDLE HPS;
typedef LHANDLE HENUM;
typedef LHANDLE HMODULE;
typedef LHANDLE HINI;
typedef LHANDLE HSWITCH;
typedef LHANDLE HOBJECT;
typedef LHANDLE HPOINTER;
typedef LHANDLE HPROGRAM;
typedef LHANDLE HACCEL;
typedef ULONG PID;
typedef ULONG TID;
typedef ULONG ERRORID;
typedef LONG COLOR;

typedef HWND* PHWND;
typedef HMODULE* PHMODULE;
typedef HSWITCH* PHSWITCH;
typedef TID* PTID;

typedef void* MPARAM;
typedef void* MRESULT;

// A procedure address as DosQueryProcAddr hands it out; callers cast it to the
// real signature.
typedef LONG (*PFN)(void);
typedef PFN* PPFN;

// Window procedure.
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Message-parameter packing. Every 32-bit value sits in the low 32 bits.
#define OS2_MP(v) ((MPARAM)(uintptr_t)(ULONG)(v))
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) OS2_MP(h)
#define MPFROMCHAR(c) OS2_MP((UCHAR)(c))
#define MPFROMSHORT(s) OS2_MP((USHORT)(s))
#define MPFROM2SHORT(s1, s2) OS2_MP(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16))
#define MPFROMSH2CH(s, uch1, uch2) \
  OS2_MP(((ULONG)(USHORT)(s)) | (((ULONG)(UCHAR)(uch1)) << 16) | (((ULONG)(UCHAR)(uch2)) << 24))
#define MPFROMLONG(l) OS2_MP(l)

#define OS2_MP_ULONG(mp) ((ULONG)(uintptr_t)(mp))
#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)OS2_MP_ULONG(mp))
#define CHAR1FROMMP(mp) ((UCHAR)(OS2_MP_ULONG(mp)))
#define CHAR2FROMMP(mp) ((UCHAR)(OS2_MP_ULONG(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)(OS2_MP_ULONG(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)(OS2_MP_ULONG(mp) >> 24))
#define SHORT1FROMMP(mp) ((USHORT)(OS2_MP_ULONG(mp)))
#define SHORT2FROMMP(mp) ((USHORT)(OS2_MP_ULONG(mp) >> 16))
#define LONGFROMMP(mp) ((LONG)OS2_MP_ULONG(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(ULONG)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)MPFROM2SHORT(s1, s2))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((ULONG)(uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((LONG)(ULONG)(uintptr_t)(mr))

#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define LOUSHORT(l) ((USHORT)((ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l)) >> 16))

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

// Right and top edges are exclusive.
typedef struct _RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;

#ifdef __cplusplus
static_assert(sizeof(POINTL) == 8);
static_assert(sizeof(RECTL) == 16);
#endif
