// Elsewhere than on Windows the program runs in a terminal that stays open after it.
#include "tools/layout/Launch.h"

namespace layout {

Launch ThisLaunch() { return {}; }

}  // namespace layout
