// operator new and delete over malloc and free, for the whole unit test
// program (the library's array and nothrow forms come through these).
#include "RefusedHeap.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int g_refusals = 0;

}  // namespace

HeapRefused::HeapRefused() noexcept { ++g_refusals; }

HeapRefused::~HeapRefused() { --g_refusals; }

void* operator new(std::size_t size) {
    if (g_refusals > 0) throw std::bad_alloc();
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
