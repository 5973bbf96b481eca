// Compiles the server contract with the project's warnings in this build's pointer size (in a
// 64-bit build, the only code that build compiles today).
#include <morvane/interfaces/server.h>
