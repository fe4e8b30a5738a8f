// Marks what the layer core exports for desktop modules (os2desktop-*.so):
// the up-calls of the seam and the parts every desktop shares. No public
// header declares these; programs and plug-ins never call them.
#pragma once

#define OS2_DESKTOP_EXPORT __attribute__((visibility("default")))
