#include "common/Exceptions.h"

#include <utility>

// Not inlined, so the return address is the code that raised the error.
__attribute__((noinline)) Exception::Exception(std::string className, std::string message)
    : className_(std::move(className)),
      message_(std::move(message)),
      address_(__builtin_extract_return_addr(__builtin_return_address(0))) {}

__attribute__((noinline)) EInOutError::EInOutError(unsigned code) : Exception("EInOutError", InOutErrorMessage(code)), code_(code) {
    SetAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
}

__attribute__((noinline)) ERegistryException::ERegistryException(std::string message)
    : Exception("ERegistryException", std::move(message)) {
    SetAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
}

__attribute__((noinline)) EOutOfMemory::EOutOfMemory() : Exception("EOutOfMemory", "Out of memory") {
    SetAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
}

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

std::string FormatAddress(unsigned long long value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (auto digit = text.rbegin(); digit != text.rend(); ++digit, value >>= 4) *digit = kDigits[value & 0xF];
    return text;
}

std::string FormatErrorReport(const std::string& className, const std::string& moduleName,
                              unsigned long long offset, const std::string& message) {
    const bool needsStop = !message.empty() && message.back() != '.';
    return "Exception " + className + " in module " + moduleName + " at " + FormatAddress(offset) + ".\n" +
           message + (needsStop ? "." : "");
}
