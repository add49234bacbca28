// The run-time's error family: a class name and a message, plus where it was
// raised. Portable, like everything in common/.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    Exception(std::string className, std::string message);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& ClassName() const { return className_; }
    const std::string& Message() const { return message_; }
    // The code address that raised the error; the report names its module.
    const void* Address() const { return address_; }
    void SetAddress(const void* address) { address_ = address; }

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

class ERegistryException : public Exception {
public:
    explicit ERegistryException(std::string message);
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

// The message an input/output error carries for its code.
std::string InOutErrorMessage(unsigned code);

// The two-line text of the last-resort error report.
std::string FormatErrorReport(const std::string& className, const std::string& moduleName,
                              unsigned long long offset, const std::string& message);

// Eight upper-case hex digits, as addresses are shown to the user.
std::string FormatAddress(unsigned long long value);
