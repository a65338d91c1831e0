#pragma once
// Leaving a process under Wine.

namespace testhost {

// Waits until every other thread of this process has finished starting. Wine 8 loses the whole
// process now and then (a few exits in a thousand under load) when its exit ends a thread that
// is still setting itself up, and a test process that runs for a millisecond leaves GoogleTest's
// thread-local watcher that young. Once started, a thread ends with the process cleanly.
void WaitForThreadsToStart();

}  // namespace testhost
