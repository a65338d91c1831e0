/*
 * Runs the linked tests and exits with their result.
 */
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "tools/testhost/ProcessExit.h"
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
#if defined(_WIN32)
    // Comes before the return, since leaving main ends the process.
    testhost::WaitForThreadsToStart();
#endif
    return result;
}
