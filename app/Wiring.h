#pragma once

// The program's wiring: what the link reports to, set once. The program, tarvik-cli, the test
// support and the benchmarks all call this, so they all run with the same connections between the
// layers. Calling it again puts the same wiring back.
void InstallProgramWiring();
