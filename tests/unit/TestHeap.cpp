// operator new and delete over malloc and free, for the whole unit test
// program (the library's array and nothrow forms come through these).
#include "TestHeap.h"

#include <malloc.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// A counter rather than a flag, so that with two HeapRefused alive the end of one leaves the
// refusal on.
thread_local int g_refusals = 0;

struct Watching {
    const HeapWatch::Told* told = nullptr;
    std::ptrdiff_t counted = 0;
    // True while told runs, so that a block let go inside it neither calls it again nor changes
    // the count.
    bool telling = false;
};
thread_local Watching g_watching;

}  // namespace

HeapRefused::HeapRefused() noexcept { ++g_refusals; }

HeapRefused::~HeapRefused() { --g_refusals; }

HeapWatch::HeapWatch(Told beforeLetGo) : told_(std::move(beforeLetGo)) { g_watching = Watching{&told_, 0, false}; }

HeapWatch::~HeapWatch() { g_watching = Watching{}; }

std::ptrdiff_t HeapWatch::Counted() const { return g_watching.counted; }

std::size_t HeapWatch::SizeOf(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

void* operator new(std::size_t size) {
    if (g_refusals > 0) throw std::bad_alloc();
    // malloc(0) may return null, which the next line would take for a failure.
    void* block = std::malloc(size != 0 ? size : 1);
    if (!block) throw std::bad_alloc();
    if (g_watching.told) g_watching.counted += static_cast<std::ptrdiff_t>(HeapWatch::SizeOf(block));
    return block;
}

void operator delete(void* block) noexcept {
    Watching& watching = g_watching;
    if (block && watching.told && !watching.telling) {
        // The call comes before the subtraction, so the count told still includes this block: with
        // 100 and 50 bytes held, letting go of the 50 tells 150, then leaves 100.
        watching.telling = true;
        (*watching.told)(watching.counted);
        watching.telling = false;
        watching.counted -= static_cast<std::ptrdiff_t>(HeapWatch::SizeOf(block));
    }
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
