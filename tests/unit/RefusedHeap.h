// The unit test program's own operator new, which refuses memory on demand:
// code that must work with the heap gone shows that it never asks for it.
#pragma once

// While one lives, operator new on its thread throws std::bad_alloc.
class HeapRefused {
public:
    HeapRefused() noexcept;
    HeapRefused(const HeapRefused&) = delete;
    HeapRefused& operator=(const HeapRefused&) = delete;
    ~HeapRefused();
};
