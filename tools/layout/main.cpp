#include <iostream>

#include "platform/Console.h"
#include "tools/layout/Cli.h"

int main(int argc, char** argv) {
    platform::Utf8Console console(argc, argv);  // UTF-8 arguments and console text
    return layout::Main(console.argc(), console.argv(), std::cout, std::cerr);
}
