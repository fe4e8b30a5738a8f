// StringList: a counted list of owned strings. After SplitString the array
// ends with a null pointer, so it can be handed on as an action's argv.
//
// The array and every string are blocks of the C heap (malloc), owned by the
// list and released by FreeStringList. A StringList is a plain value: a copy
// shares the array and the strings, and only one of the copies is freed.
#pragma once

#include <os2/types.h>

OS2_BEGIN_DECLS

typedef struct StringList {
  LONG count;    // number of strings
  char** items;  // count strings, then (after SplitString) a null pointer
} StringList;

// The error box through which SplitString reports; the program supplies its
// own (chordlet passes ErrorBox). The body is writable because a box may cut
// it. Without one, reports go to standard error.
typedef LONG (*ERRORBOX_FN)(PCSZ caption, PSZ body);
void SetStringListErrorBox(ERRORBOX_FN errorBox);

// Each returns 0. Init empties the list without freeing anything; Free
// releases all it owns and leaves it empty (harmless on an empty list).
LONG InitStringList(StringList* list);
LONG FreeStringList(StringList* list);
// Ascending byte order (unsigned, letter case significant, a prefix first).
LONG SortStringList(StringList* list);

// Empties the list, then fills it with copies of the pieces of the first
// `length` bytes of `text` between separators, and ends the array with a null
// pointer. A nonzero stopAtEmpty ends the split at the first empty piece (as
// in a profile's key list: names, each ending in NUL, then one more NUL).
// Returns 0, or -1 after reporting when memory runs out (the list is then
// empty).
LONG SplitString(StringList* list, PCSZ text, LONG length, CHAR separator, LONG stopAtEmpty);

OS2_END_DECLS

#ifdef __cplusplus
#include <cstddef>
static_assert(offsetof(StringList, count) == 0);
static_assert(offsetof(StringList, items) == sizeof(void*));
static_assert(sizeof(StringList) == 2 * sizeof(void*));
#endif
