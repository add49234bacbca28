// The unit test program's own operator new: it refuses memory on demand, so
// that code that must work with the heap gone shows that it never asks for
// it; and it tells what is held, so that code that must hold a long text
// once shows that it never holds two of it.
#pragma once

#include <cstddef>
#include <functional>

// While one lives, operator new on its thread throws std::bad_alloc.
class HeapRefused {
public:
    HeapRefused() noexcept;
    HeapRefused(const HeapRefused&) = delete;
    HeapRefused& operator=(const HeapRefused&) = delete;
    ~HeapRefused();
};

// While one lives, the bytes of the blocks operator new gives on its thread
// are counted, less those of the blocks let go meanwhile (a block made
// before it and let go during it counts less than nothing). Memory held is
// at its height just before a block is let go: `beforeLetGo` is told then,
// with the count so far. It must ask for no memory itself.
class HeapWatch {
public:
    using Told = std::function<void(std::ptrdiff_t counted)>;
    explicit HeapWatch(Told beforeLetGo);
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;
    ~HeapWatch();

    std::ptrdiff_t Counted() const;
    // The bytes a block that operator new gave takes.
    static std::size_t SizeOf(const void* block);

private:
    Told told_;
};
