// How the C++ library raises its own errors and ends the program, kept
// small. libstdc++'s versions spell out type names (its demangler) and carry
// their messages in exception classes with copy-on-write strings; together
// they would be a third of the exe. The errors raised here carry the same
// text, which is all the error report shows of them.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

class LibraryError : public std::exception {
public:
    explicit LibraryError(const char* message) {
        std::strncpy(message_, message, sizeof message_ - 1);
        message_[sizeof message_ - 1] = '\0';
    }
    const char* what() const noexcept override { return message_; }

private:
    char message_[512] = {};
};

}  // namespace

// The names below are the library's own: defining them here keeps its
// versions out of the link.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl58-cpp)

namespace __gnu_cxx {

// The formatter the library's messages are made with.
int __snprintf_lite(char* buffer, std::size_t size, const char* format, std::va_list arguments);

// A GUI program has nowhere to print the error's type to.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// What the containers and strings call on misuse and on impossible sizes.
namespace std {

// A failed precondition is a fault in the program: end it, as the library
// would, without its message formatter.
void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept { std::abort(); }

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_logic_error(const char* message) { throw LibraryError(message); }
void __throw_length_error(const char* message) { throw LibraryError(message); }

void __throw_out_of_range_fmt(const char* format, ...) {  // NOLINT(cert-dcl50-cpp): the library's signature
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    __gnu_cxx::__snprintf_lite(message, sizeof message, format, arguments);
    va_end(arguments);
    throw LibraryError(message);
}

}  // namespace std

// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl58-cpp)
