// chdl_exedir: lives next to the test program, to show the search of the
// executable's folder. Tests shadow it with a LIBPATH copy of chdl_record.
#include <chdl/chdl.h>

CHDL_ENTRY(ExeDir) {
  (void)argv;
  return argc;
}

CHDL_EXPORT_TABLE(CHDL_EXPORT(1, ExeDir));
