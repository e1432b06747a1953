// Seeds for the Cg front end run inside the fuzzing process: the same
// programs as its child-process twin's.
#include "cg_front_end_seeds.cpp"
