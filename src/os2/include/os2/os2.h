// The whole OS/2 layer.
#pragma once

#include <os2/dos.h>
#include <os2/errors.h>
#include <os2/module.h>
#include <os2/pm.h>
#include <os2/prf.h>
#include <os2/types.h>
#include <os2/wp.h>
