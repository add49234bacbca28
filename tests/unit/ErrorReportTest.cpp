// The last-resort error report: its texts, written with the heap refused (it
// may be what ran out), and the error objects it tells of.
#include "common/Exceptions.h"

#include "LabelName.h"
#include "TestHeap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kReportSize = 8192;  // as the report's buffer

// ---- The texts ---------------------------------------------------------------------

// Writes with the heap refused; bytes past the buffer's size stay as they were.
template <class Write>
void ExpectWritten(std::size_t size, Write write, const std::string& expected) {
    // The buffer is 16 bytes longer than the largest size used here, so a write just past a full
    // 8192-byte buffer still lands in memory the test owns and can inspect.
    std::array<char, kReportSize + 16> buffer{};
    // A visible filler rather than zeros: a terminator written one byte too far would go unnoticed
    // among zeros.
    buffer.fill('#');
    {
        // The refusal covers the write alone. The strings built for the comparison below need the
        // heap, so this object has to be gone before them. An allocation inside the write throws
        // std::bad_alloc, which fails the test.
        const HeapRefused refused;
        write(buffer.data(), size);
    }
    // With size 0 not even a terminator may be written, so the buffer holds only filler and
    // reading it as a C string would run off its end. For other sizes the text is read up to its
    // terminator.
    const std::string written = size != 0 ? buffer.data() : "";
    EXPECT_EQ(written, expected);
    // The tail is compared from the stated size to the real end. For size 54 that is 8208 - 54 =
    // 8154 filler bytes that must be untouched.
    EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end()),
              std::string(buffer.size() - size, '#'))
        << "nothing is written past the buffer";
}

// 24576 characters, so the text has to be cut whatever the length of the line before it.
const std::string kLongMessage(3 * kReportSize, 'x');
// 59 characters with the line break. The first 49 end just before the address, which the case cut
// inside its address relies on.
const std::string kHead = "Exception EInOutError in module Uninstall.exe at 00001A2B.\n";

// One call of FormatErrorReport: its arguments, and the text expected up to the terminator.
struct ReportCase {
    const char* label;
    std::size_t size;  // of the buffer the text is written into
    const char* className;
    const char* module;
    unsigned long long offset;
    // Hexadecimal digits of the offset. A shorter number is padded with zeros in front, a longer
    // one keeps its lowest digits: 0x1A2B in one digit is B.
    int digits;
    std::string message;
    std::string expected;
};

class ReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportText, IsWrittenWithTheHeapRefused) {
    const ReportCase& c = GetParam();
    // Calling the lambda allocates nothing itself: it holds only a reference to the case, and
    // c_str() points into a message that the case already owns. An allocation seen here therefore
    // comes from the formatter.
    ExpectWritten(
        c.size,
        [&c](char* out, std::size_t size) {
            FormatErrorReport(out, size, c.className, c.module, c.offset, c.digits, c.message.c_str());
        },
        c.expected);
}

// The message gets a full stop unless it already ends in one: "Wait..." stays as it is, "I/O error
// 32 " gets it after the blank, and an empty message gets none, leaving the text to end at the
// line break. A cut text keeps its terminator inside the size: 8192 bytes hold 8191 characters,
// and 54 bytes hold 53, which is the 49 characters before the address and its first four zeros.
// One byte holds the terminator alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportText,
    ::testing::Values(
        ReportCase{"error in the exe", kReportSize, "EInOutError", "Uninstall.exe", 0x1A2B, 8, "File not found",
                   kHead + "File not found."},
        ReportCase{"quoting a name", kReportSize, "ERegistryException", "Uninstall.exe", 0xABCDEF, 8,
                   "Invalid data type for 'AppData'",
                   "Exception ERegistryException in module Uninstall.exe at 00ABCDEF.\n"
                   "Invalid data type for 'AppData'."},
        ReportCase{"message with its full stop", kReportSize, "EOutOfMemory", "Uninstall.exe", 0xFFFFFFFF, 8,
                   "Already stopped.", "Exception EOutOfMemory in module Uninstall.exe at FFFFFFFF.\nAlready stopped."},
        ReportCase{"message ending in dots", kReportSize, "EAccessViolation", "kernel32.dll", 0xdeadbeef, 8, "Wait...",
                   "Exception EAccessViolation in module kernel32.dll at DEADBEEF.\nWait..."},
        ReportCase{"message ending in a blank", kReportSize, "EInOutError", "Uninstall.exe", 0x10, 8,
                   "I/O error 32 ", "Exception EInOutError in module Uninstall.exe at 00000010.\nI/O error 32 ."},
        ReportCase{"no message", kReportSize, "Exception", "Uninstall.exe", 0, 8, "",
                   "Exception Exception in module Uninstall.exe at 00000000.\n"},
        ReportCase{"64 bit build", kReportSize, "EInOutError", "Uninstall.exe", 0x1A2B, 16, "File not found",
                   "Exception EInOutError in module Uninstall.exe at 0000000000001A2B.\nFile not found."},
        ReportCase{"address past 4 GiB", kReportSize, "EAccessViolation", "ntdll.dll", 0x7FFE12345678ABCDULL, 16,
                   "Boom", "Exception EAccessViolation in module ntdll.dll at 7FFE12345678ABCD.\nBoom."},
        ReportCase{"longer than its buffer", kReportSize, "EInOutError", "Uninstall.exe", 0x1A2B, 8, kLongMessage,
                   (kHead + kLongMessage).substr(0, kReportSize - 1)},
        ReportCase{"cut inside its address", 54, "EInOutError", "Uninstall.exe", 0x1A2B, 8, "File not found",
                   kHead.substr(0, 53)},
        ReportCase{"into one byte", 1, "EInOutError", "Uninstall.exe", 0x1A2B, 8, "File not found", ""},
        ReportCase{"into no bytes", 0, "EInOutError", "Uninstall.exe", 0x1A2B, 8, "File not found", ""},
        // The digits asked for are held to 1..16, a pointer's most.
        ReportCase{"no digits asked for", kReportSize, "EInOutError", "Uninstall.exe", 0x1A2B, 0, "File not found",
                   "Exception EInOutError in module Uninstall.exe at B.\nFile not found."},
        ReportCase{"fewer than no digits asked for", kReportSize, "EInOutError", "Uninstall.exe", 0x1A2B, -3,
                   "File not found", "Exception EInOutError in module Uninstall.exe at B.\nFile not found."},
        ReportCase{"one more digit than a pointer has", kReportSize, "EInOutError", "Uninstall.exe", 0x1A2B, 17,
                   "File not found", "Exception EInOutError in module Uninstall.exe at 0000000000001A2B.\nFile not found."},
        ReportCase{"far more digits than a pointer has", kReportSize, "EInOutError", "Uninstall.exe", 0x1A2B, 4096,
                   "File not found", "Exception EInOutError in module Uninstall.exe at 0000000000001A2B.\nFile not found."}),
    LabelName());

// One call of FormatAccessViolation. The text names at first, then address as the place read or
// written. The one digits value sets the width of both.
struct FaultCase {
    const char* label;
    std::size_t size;
    unsigned long long at;
    bool write;
    unsigned long long address;
    int digits;
    std::string expected;
};

class FaultText : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultText, IsWrittenWithTheHeapRefused) {
    const FaultCase& c = GetParam();
    ExpectWritten(
        c.size,
        [&c](char* out, std::size_t size) { FormatAccessViolation(out, size, c.at, c.write, c.address, c.digits); },
        c.expected);
}

// In 16 digits the address 8 becomes 0000000000000008. In the cut case 40 bytes leave 39
// characters: 28 up to the first address, 8 digits, the full stop, a blank and the R of Read.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultText,
    ::testing::Values(
        FaultCase{"read", 256, 0x00401A2B, false, 0, 8, "Access violation at address 00401A2B. Read of address 00000000"},
        FaultCase{"write", 256, 0x00401A2B, true, 0xFFFFFFFC, 8,
                  "Access violation at address 00401A2B. Write of address FFFFFFFC"},
        FaultCase{"write on a 64 bit build", 256, 0x00007FF6ABCD1234ULL, true, 0xFFFFF80000000010ULL, 16,
                  "Access violation at address 00007FF6ABCD1234. Write of address FFFFF80000000010"},
        FaultCase{"read of low memory on a 64 bit build", 256, 0x140001000ULL, false, 8, 16,
                  "Access violation at address 0000000140001000. Read of address 0000000000000008"},
        FaultCase{"cut", 40, 0x00401A2B, false, 0, 8, "Access violation at address 00401A2B. R"}),
    LabelName());

// The code is printed in upper case hexadecimal without a prefix. Only the text is checked here,
// with room to spare in the buffer.
TEST(OtherFaultText, IsItsCode) {
    ExpectWritten(
        256, [](char* out, std::size_t size) { FormatExternalException(out, size, 0xE06D7363); },
        "External exception E06D7363");
}

// ---- What it tells of the error ---------------------------------------------------------

const char kFallback = 0;  // where the report stands for an error that does not know

// An error and what DescribeError must tell of it. The case owns the exception_ptr, so the error
// object stays alive while the facts are compared.
struct DescribeCase {
    const char* label;
    std::exception_ptr error;
    std::string className;
    std::string message;
    // Either the address the error object itself reports, or that of kFallback for an error that
    // carries none.
    const void* address;
};

class ReportedError : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(ReportedError, IsToldWithTheHeapRefused) {
    const DescribeCase& c = GetParam();
    // Declared outside the inner block so that the facts outlive the refusal: the comparisons run
    // with the heap back, since reporting a failure may allocate.
    ErrorFacts facts{};
    {
        const HeapRefused refused;
        facts = DescribeError(c.error, &kFallback);
    }
    EXPECT_EQ(facts.className, c.className);
    EXPECT_EQ(facts.message, c.message);
    EXPECT_EQ(facts.address, c.address);
}

// The expected addresses are read from the local objects, while the exception_ptrs hold copies
// made from them. The cases therefore also require that a copied error reports the same address as
// the one it was copied from.
std::vector<DescribeCase> DescribeCases() {
    const EInOutError io(2);
    const EOSError os(1400, "Invalid window handle.");
    // std::bad_alloc is told as EOutOfMemory with a fixed message, and another standard exception
    // as plain Exception with its what() text. A thrown int and a null exception_ptr both give
    // Exception with an empty message. These last four have no address of their own and get the
    // fallback.
    return {
        {"input error", std::make_exception_ptr(io), "EInOutError", "File not found", io.Address()},
        {"system error", std::make_exception_ptr(os), "EOSError",
         "System Error.  Code: 1400.\r\nInvalid window handle.", os.Address()},
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), "EOutOfMemory", "Out of memory", &kFallback},
        {"library error", std::make_exception_ptr(std::runtime_error("vector too long")), "Exception",
         "vector too long", &kFallback},
        {"not an error object", std::make_exception_ptr(7), "Exception", "", &kFallback},
        {"nothing", std::exception_ptr(), "Exception", "", &kFallback},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportedError, ::testing::ValuesIn(DescribeCases()), LabelName());

// The cases above show nothing unless the heap is truly refused while a
// HeapRefused lives.
void* volatile g_block = nullptr;

TEST(HeapRefused, NewThrowsWhileItLives) {
    bool refused = false;
    {
        // The refusal ends with the inner block, before the expectation is evaluated, so that a
        // failing check can still allocate its message.
        const HeapRefused heap;
        try {
            // The result goes into a volatile global, which gives the allocation an effect the
            // compiler has to keep.
            g_block = ::operator new(16);
        } catch (const std::bad_alloc&) {
            refused = true;
        }
    }
    // After a refusal g_block is still null, and deleting null does nothing. Had the allocation
    // gone through, the same delete would free the block.
    EXPECT_TRUE(refused);
    ::operator delete(g_block);
    g_block = ::operator new(16);
    EXPECT_NE(g_block, nullptr) << "the heap is back once it goes";
    ::operator delete(g_block);
}

// ---- The error objects ------------------------------------------------------------------

TEST(ErrorObjects, CarryClassNameAndMessage) {
    // EInOutError finds its message from the code alone, 5 giving "File access denied", whereas
    // EOSError below is handed the system's text by its caller.
    const EInOutError io(5);
    EXPECT_EQ(io.ClassName(), "EInOutError");
    EXPECT_EQ(io.Message(), "File access denied");
    EXPECT_STREQ(io.what(), "File access denied");
    EXPECT_EQ(io.ErrorCode(), 5u);
    EXPECT_NE(io.Address(), nullptr);
    const ERegistryException registry("Failed to get data for 'AppData'");
    EXPECT_EQ(registry.ClassName(), "ERegistryException");
    EXPECT_EQ(registry.Message(), "Failed to get data for 'AppData'");
    const EOSError os(5, "Access is denied.");
    EXPECT_EQ(os.ClassName(), "EOSError");
    // The message is a fixed opening with the code, then a line break and the caller's text.
    EXPECT_EQ(os.Message(), "System Error.  Code: 5.\r\nAccess is denied.");
    EXPECT_EQ(os.ErrorCode(), 5u);
    EXPECT_EQ(EOSError(1234, "").Message(), "System Error.  Code: 1234.")
        << "a code the system has no text for ends the message";
    // Code 0 replaces the whole message, and the text passed with it is dropped.
    EXPECT_EQ(EOSError(0, "The operation completed successfully.").Message(), "A call to an OS function failed")
        << "a failure the system gave no number for";
}

}  // namespace
