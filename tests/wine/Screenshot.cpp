#include "Screenshot.h"

#include "Files.h"
#include "Host.h"

#include <algorithm>
#include <cstdint>

namespace winetest {

namespace {

RECT Screen() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

std::uint32_t Crc32(const std::string& bytes, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png += type;
    png += data;
    PutBigEndian(png, Crc32(png, start));
}

// The rows (each a filter byte, then RGB) as a zlib stream of stored
// blocks: no compression, which a picture of a few windows does not need.
std::string Stored(const std::string& raw) {
    std::string out("\x78\x01", 2);
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        out += static_cast<char>(at + length == raw.size() ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    PutBigEndian(out, (b << 16) | a);
    return out;
}

// Called back in the system's convention, to which no lambda converts on
// i686.
BOOL CALLBACK NoteShown(HWND window, LPARAM list) {
    if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> ShownWindows() {
    std::vector<HWND> windows;
    EnumWindows(NoteShown, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

RECT AroundWindows(const std::vector<HWND>& windows, int margin) {
    const RECT screen = Screen();
    RECT around{};
    bool any = false;
    for (HWND window : windows) {
        RECT rect{};
        if (!IsWindowVisible(window) || !GetWindowRect(window, &rect) || IsRectEmpty(&rect)) continue;
        if (any) UnionRect(&around, &around, &rect);
        else around = rect;
        any = true;
    }
    if (!any) return screen;
    InflateRect(&around, margin, margin);
    RECT shown{};
    return IntersectRect(&shown, &around, &screen) ? shown : screen;
}

void SaveScreenshot(const std::string& path, const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) Fail("an empty part of the screen to save in " + path);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as PNG has it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const bool copied = bitmap && SelectObject(memory, bitmap) &&
                        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    const DWORD error = GetLastError();
    std::string raw;
    if (copied) {
        GdiFlush();
        raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * width));
        const auto* pixel = static_cast<const unsigned char*>(bits);
        for (int y = 0; y < height; ++y) {
            raw += '\0';
            for (int x = 0; x < width; ++x, pixel += 4) {
                raw += static_cast<char>(pixel[2]);
                raw += static_cast<char>(pixel[1]);
                raw += static_cast<char>(pixel[0]);
            }
        }
    }
    DeleteDC(memory);
    if (bitmap) DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    if (!copied) Fail("cannot copy the screen for " + path, error);
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits a channel, RGB, no interlace
    std::string png("\x89PNG\r\n\x1A\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Stored(raw));
    PutChunk(png, "IEND", std::string());
    MakeFile(path, png);
}

}  // namespace winetest
