#include "common/Exceptions.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

std::string OSErrorMessage(unsigned code, const std::string& systemText) {
    // A failure the system gave no number for would read "completed successfully".
    if (code == 0) return "A call to an OS function failed";
    // Code 5 without a system text gives "System Error.  Code: 5."; a text goes on a line of its
    // own below.
    std::string message = "System Error.  Code: " + std::to_string(code) + ".";
    if (!systemText.empty()) message += "\r\n" + systemText;
    return message;
}

// Text written into a fixed buffer: what does not fit is cut, and the text
// is always ended with a zero.
class FixedText {
public:
    // Ends the text at once, so the buffer is a valid empty string before anything is added.
    FixedText(char* out, std::size_t size) noexcept : next_(out), room_(size) { End(); }

    FixedText& Add(const char* text) noexcept {
        // The last byte is kept for the zero: a buffer of 4 takes "Exc" from "Exception" and stops
        // with room_ at 1.
        for (; *text && room_ > 1; --room_) *next_++ = *text++;
        End();
        return *this;
    }

    // Fills the digits from the right, so 0x1A2B with 8 digits reads "00001A2B"; with 2 digits
    // only the low "2B" remains. The count is held between 1 and the 16 that a 64-bit value needs,
    // which also keeps the writes inside hex.
    FixedText& AddHex(unsigned long long value, int digits) noexcept {
        static const char kDigits[] = "0123456789ABCDEF";
        constexpr int kMost = 2 * sizeof value;
        char hex[kMost + 1];
        const int count = digits < 1 ? 1 : (digits > kMost ? kMost : digits);
        hex[count] = '\0';
        for (int i = count - 1; i >= 0; --i, value >>= 4) hex[i] = kDigits[value & 0xF];
        return Add(hex);
    }

private:
    void End() noexcept {
        // A buffer of size 0 has no byte even for the zero, so nothing is written.
        if (room_) *next_ = '\0';
    }

    char* next_;
    std::size_t room_;  // bytes left, the final zero's included
};

}  // namespace

Exception::Exception(std::string className, std::string message, const void* raisedAt)
    : className_(std::move(className)), message_(std::move(message)), address_(raisedAt) {}

#define RAISED_AT __builtin_extract_return_addr(__builtin_return_address(0))

__attribute__((noinline)) EInOutError::EInOutError(unsigned code)
    : Exception("EInOutError", InOutErrorMessage(code), RAISED_AT), code_(code) {}

__attribute__((noinline)) EOSError::EOSError(unsigned code, const std::string& systemText)
    : Exception("EOSError", OSErrorMessage(code, systemText), RAISED_AT), code_(code) {}

__attribute__((noinline)) ERegistryException::ERegistryException(std::string message)
    : Exception("ERegistryException", std::move(message), RAISED_AT) {}

#undef RAISED_AT

std::string InOutErrorMessage(unsigned code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

// Rethrows the error to learn its type, with the more derived types caught before std::exception.
// Catching by reference matters, since the returned pointers must not point into a local copy.
// What a handler does not set keeps its default: an unknown type stays "Exception" with an empty
// message and the fallback address.
ErrorFacts DescribeError(const std::exception_ptr& error, const void* fallback) noexcept {
    ErrorFacts facts{"Exception", "", fallback};
    if (!error) return facts;
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        facts = ErrorFacts{e.ClassName().c_str(), e.Message().c_str(), e.Address()};
    } catch (const std::bad_alloc&) {
        // Named as the run-time names it, without making an error object.
        facts.className = "EOutOfMemory";
        facts.message = "Out of memory";
    } catch (const std::exception& e) {
        facts.message = e.what();
    } catch (...) {
    }
    return facts;
}

void FormatErrorReport(char* out, std::size_t size, const char* className, const char* moduleName,
                       unsigned long long offset, int digits, const char* message) noexcept {
    FixedText text(out, size);
    text.Add("Exception ").Add(className).Add(" in module ").Add(moduleName).Add(" at ").AddHex(offset, digits);
    text.Add(".\n").Add(message);
    // The caller's message is tested, not the buffer, which may have been cut. "Disk full" gains a
    // full stop; an empty message gets none.
    const std::size_t length = std::strlen(message);
    if (length != 0 && message[length - 1] != '.') text.Add(".");
}

void FormatAccessViolation(char* out, std::size_t size, unsigned long long codeAddress, bool write,
                           unsigned long long dataAddress, int digits) noexcept {
    // The temporary lives until the end of the whole statement, so the chained calls all write to
    // the same text.
    FixedText(out, size)
        .Add("Access violation at address ")
        .AddHex(codeAddress, digits)
        .Add(write ? ". Write of address " : ". Read of address ")
        .AddHex(dataAddress, digits);
}

void FormatExternalException(char* out, std::size_t size, unsigned long code) noexcept {
    FixedText(out, size).Add("External exception ").AddHex(code, 8);
}
