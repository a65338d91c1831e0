// POSIX programs get their arguments and write their text as bytes: UTF-8 as it is.
#include "platform/Console.h"

namespace platform {

struct Utf8Console::System {};

Utf8Console::Utf8Console(int argc, char** argv) : argc_(argc), argv_(argv) {}

Utf8Console::~Utf8Console() = default;

}  // namespace platform
