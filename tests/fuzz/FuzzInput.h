// Takes a fuzzer's bytes apart, field by field; past the end every field is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Hands out the bytes front to back through one position that never passes the size, so the order
// of calls decides which bytes each field gets. The data is not copied and must outlive the
// object.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t value = 0;
        // The first byte ends up highest: 01 02 and then the end give 0x01020000.
        for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
        return value;
    }
    std::string Bytes(std::size_t count) {
        // Compares with what remains, so a huge count cannot overflow a sum: at position 3 of 5,
        // asking for 8 gives 2.
        count = count < size_ - pos_ ? count : size_ - pos_;
        std::string text(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        return text;
    }
    std::string Rest() { return Bytes(size_ - pos_); }
    bool Done() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

#define FUZZ_CHECK(condition)                                                             \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
