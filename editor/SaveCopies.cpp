#include "editor/SaveCopies.h"

#include <cstdio>

namespace editor::save {

bool CopyPath(const char* savePath, int number, char (&path)[platform::kMaxPathSize]) {
    int length = std::snprintf(path, sizeof path, "%s.%d", savePath, number);
    return length > 0 && static_cast<size_t>(length) < sizeof path;
}

}  // namespace editor::save
