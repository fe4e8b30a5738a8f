// libchdl_gone: built where no module finds it at run time.
extern "C" __attribute__((visibility("default"))) int chdl_gone_value() { return 1; }
