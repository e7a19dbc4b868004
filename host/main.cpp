/*
 * Hands the command line to host_main and returns its result as the exit code.
 */
#include "host/run.h"

int main(int argc, char** argv) { return pel::host_main(argc, argv); }
