// chdl_needsgone: depends on libchdl_gone, which the loader cannot find.
#include <chdl/chdl.h>

extern "C" int chdl_gone_value();

CHDL_ENTRY(NeedsGone) {
  (void)argv;
  return argc + chdl_gone_value();
}

CHDL_EXPORT_TABLE(CHDL_EXPORT(1, NeedsGone));
