// chdl_badimport: uses a function that no library defines, so binding it at
// load time fails.
#include <chdl/chdl.h>

extern "C" int chdl_nowhere_defined();

CHDL_ENTRY(BadImport) {
  (void)argv;
  return argc + chdl_nowhere_defined();
}

CHDL_EXPORT_TABLE(CHDL_EXPORT(1, BadImport));
