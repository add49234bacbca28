// A system handle with one owner, closed when the owner goes: one template
// for every kind the Windows layer holds. A kind's traits give its handle
// type, the one value the system uses for "no handle", and how it is closed:
//   struct Kind { using Handle = ...; static Handle None(); static void Close(Handle); };
#pragma once

template <class Kind>
class Owned {
public:
    using Handle = typename Kind::Handle;

    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (*this) Kind::Close(handle_);
    }

    explicit operator bool() const { return handle_ != Kind::None(); }
    Handle Get() const { return handle_; }
    // For a system call that hands a new handle out through a pointer.
    Handle* Receive() { return &handle_; }
    // Takes a new handle in, closing the one held.
    void Reset(Handle handle) {
        if (*this) Kind::Close(handle_);
        handle_ = handle;
    }
    // Gives the handle up: the caller owns it from then on (another owner
    // takes it in, or a call closes it and tells how that went).
    Handle Release() {
        const Handle handle = handle_;
        handle_ = Kind::None();
        return handle;
    }

private:
    Handle handle_ = Kind::None();
};
