/*
 * Runs the layout tool on the standard streams and returns its status.
 */
#include <iostream>

#include "tools/layout/Cli.h"

int main(int argc, char** argv) { return layout::Main(argc, argv, std::cout, std::cerr); }
