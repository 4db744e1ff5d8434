#include "program/program.h"

Dimensions dimensions;
RunState run_state;
