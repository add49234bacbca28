// Window geometry is given as at 96 DPI, the 100 % display scale, and laid
// out in pixels for the DPI of the screen the window is on. Portable: the
// Windows toolkit and the tests' in-memory one place controls through it.
#pragma once

namespace layout {

constexpr int kDesignDpi = 96;

// value * dpi / 96, rounded as the system's MulDiv rounds: to the nearest
// whole pixel, halves away from zero. At 96 a value stays as it is.
constexpr int Scale(int value, int dpi) {
    const long long product = static_cast<long long>(value) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(product < 0 ? -((half - product) / kDesignDpi) : (product + half) / kDesignDpi);
}

// A control's place in its window's client area and its outer size.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

constexpr Box Scale(const Box& box, int dpi) {
    return Box{Scale(box.left, dpi), Scale(box.top, dpi), Scale(box.width, dpi), Scale(box.height, dpi)};
}

}  // namespace layout
