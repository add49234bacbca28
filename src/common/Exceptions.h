// The run-time's error family: a class name and a message, plus where it was
// raised. Portable, like everything in common/.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& ClassName() const { return className_; }
    const std::string& Message() const { return message_; }
    // The code address that raised the error; the report names its module.
    const void* Address() const { return address_; }

protected:
    // Each kind's constructor is never inlined, and gives its own return
    // address: the code that raised the error.
    Exception(std::string className, std::string message, const void* raisedAt);

private:
    std::string className_;
    std::string message_;
    const void* address_;
};

// Failures of text-file input; the code is the system's error number.
class EInOutError : public Exception {
public:
    explicit EInOutError(unsigned code);
    unsigned ErrorCode() const { return code_; }

private:
    unsigned code_;
};

// A system call that failed; the code is the system's error number and the
// text the system's own words for it (empty when it has none).
class EOSError : public Exception {
public:
    EOSError(unsigned code, const std::string& systemText);
    unsigned ErrorCode() const { return code_; }

private:
    unsigned code_;
};

class ERegistryException : public Exception {
public:
    explicit ERegistryException(std::string message);
};

// The message an input/output error carries for its code.
std::string InOutErrorMessage(unsigned code);

// ---- The last-resort error report ----------------------------------------------
// It is built when memory may be gone, so nothing below uses the heap or
// throws: each writes into the caller's buffer of size bytes, always ends it
// with a zero and cuts the text at the buffer's end. Addresses are shown as
// `digits` upper-case hex digits, the width of a pointer on the build.

// What the report tells of an error that reached the top: its class name,
// its message and the code address that raised it (fallback when the error
// does not know). The texts point into the error object, which `error`
// keeps alive.
struct ErrorFacts {
    const char* className;
    const char* message;
    const void* address;
};
ErrorFacts DescribeError(const std::exception_ptr& error, const void* fallback) noexcept;

// The report's two lines: where it was raised, then the message with a full
// stop added where it has none.
void FormatErrorReport(char* out, std::size_t size, const char* className, const char* moduleName,
                       unsigned long long offset, int digits, const char* message) noexcept;

// The message of a hardware fault on memory.
void FormatAccessViolation(char* out, std::size_t size, unsigned long long codeAddress, bool write,
                           unsigned long long dataAddress, int digits) noexcept;

// The message of any other hardware fault; its code always has 8 digits.
void FormatExternalException(char* out, std::size_t size, unsigned long code) noexcept;
