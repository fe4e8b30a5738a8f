// xcb's XKB header names a field "explicit", a C++ keyword; include it
// through here only.
#pragma once

#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit
