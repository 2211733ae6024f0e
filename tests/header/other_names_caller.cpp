// The same program as C++: every name the public header declares is one C++ accepts.
#include "other_names_caller.c"
