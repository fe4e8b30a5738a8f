// Opening an object's view on Linux.
//
// | object  | views that open                         | how                          |
// |---------|-----------------------------------------|------------------------------|
// | program | OPEN_DEFAULT, OPEN_RUNNING              | started detached             |
// | file    | OPEN_DEFAULT, OPEN_RUNNING              | xdg-open <path>              |
// | folder  | OPEN_DEFAULT, OPEN_CONTENTS, OPEN_TREE, | xdg-open <path>              |
// |         | OPEN_DETAILS                            |                              |
//
// Every other view (settings, help, palette, prompt dialog, and the folder
// views of a program or file) has nothing to show here and fails. With
// resurface set, a program that this process started for the same object and
// that still runs is brought to the front instead of starting another one;
// files and folders always go to xdg-open, whose handler decides.
#pragma once

#include <os2/types.h>

#include "wp/object_resolver.h"

namespace os2::wp {

bool open_object(HOBJECT handle, const WorkplaceObject& object, ULONG view, bool resurface);

}  // namespace os2::wp
