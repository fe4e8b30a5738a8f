#include "program.h"

ProgramState g_program;
