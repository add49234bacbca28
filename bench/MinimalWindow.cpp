// The floor that bench/run holds the program's start-up against: the fewest
// calls that put the uninstaller's window on the screen as the user sees it
// (its frame, place and size, its two buttons and its text in their fonts),
// straight against the API, with no toolkit, no application window, and no
// more than the window needs. Built and linked as the exe is, with its
// manifest (MinimalWindow.rc): laid out for the screen's DPI as it is.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HFONT Font(int weight) {
    LOGFONTW font{};
    font.lfHeight = 8;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(font.lfFaceName, L"MS Sans Serif");
    return CreateFontIndirectW(&font);
}

void Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, RECT box, HFONT font) {
    HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, box.left, box.top,
                                 box.right, box.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = L"MinimalWindow";
    RegisterClassW(&windowClass);
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
    RECT outer{0, 0, 243, 119};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    HWND window = CreateWindowExW(exStyle, windowClass.lpszClassName, L"Uninstaller", style,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                                  instance, nullptr);
    HFONT regular = Font(0), bold = Font(700);
    Child(window, L"BUTTON", L"Uninstall", WS_TABSTOP | BS_PUSHBUTTON, RECT{4, 60, 233, 22}, regular);
    Child(window, L"BUTTON", L"Exit", WS_TABSTOP | BS_PUSHBUTTON, RECT{4, 90, 233, 22}, regular);
    Child(window, L"EDIT", L"\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n",
          ES_MULTILINE | ES_READONLY | ES_CENTER, RECT{4, 6, 233, 47}, bold);
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
