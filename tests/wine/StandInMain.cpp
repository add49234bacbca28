// standin.exe: the stand-in catalog of the Wine tests and the demo.
#include "StandIn.h"

int main() { return winetest::StandInMain(); }
