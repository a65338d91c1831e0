#include "editor/CustomThread.h"

#include <new>

CustomThread::CustomThread() : NativeThread("Brindlecast") {}

CustomThread::~CustomThread() = default;

void* CustomThread::DeletingDestructor(uint32_t flags) {
    this->~CustomThread();
    if (flags & 1) ::operator delete(this);
    return this;
}

void CustomThread::Tick() {}
