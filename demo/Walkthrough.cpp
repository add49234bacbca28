// Demo companion for ./run: a stand-in for the catalog's main window, and a
// walk through one whole uninstall for machines with no one at the screen.
//
//   Walkthrough catalog <caption>            shows a "TFORM1" window until it is closed
//   Walkthrough drive <exe> <caption> <dir>  runs the uninstaller: Uninstall, OK, Exit,
//                                            with screenshots (BMP) in <dir>
//   Walkthrough shot <exe> <file>            shows the uninstaller's window, saves a
//                                            screenshot (BMP) and clicks Exit
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK CatalogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        std::printf("catalog window: close request received\n");
        std::fflush(stdout);
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateCatalogWindow(const char* caption) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CatalogProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "TFORM1";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "TFORM1", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 360, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    return window;
}

DWORD WINAPI CatalogThread(LPVOID caption) {
    CreateCatalogWindow(static_cast<const char*>(caption));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

struct Search {
    DWORD process;
    const char* className;
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (process == search->process && IsWindowVisible(window) &&
        (!search->className || std::string(className) == search->className) &&
        std::string(className) != "TApplication") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindow(DWORD process, const char* className, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        Search search{process, className, nullptr};
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(10);
    }
    return nullptr;
}

HWND ChildByText(HWND parent, const char* text) { return FindWindowExA(parent, nullptr, "BUTTON", text); }

std::string WindowText(HWND window) {
    char text[1024] = "";
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        nullptr);
    return text;
}

void Screenshot(const std::string& path) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const DWORD rowBytes = ((width * 3) + 3) & ~3;
    std::string pixels(rowBytes * height, '\0');
    GetDIBits(memory, bitmap, 0, height, &pixels[0], reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&header, sizeof header, 1, out);
        std::fwrite(pixels.data(), 1, pixels.size(), out);
        std::fclose(out);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Starts the uninstaller and waits for its window; false (and says why) when
// none shows.
bool StartUninstaller(const char* exe, PROCESS_INFORMATION& process, HWND& window) {
    std::string commandLine = std::string("\"") + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(exe, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("could not start %s\n", exe);
        return false;
    }
    window = WaitForWindow(process.dwProcessId, nullptr, 30000);
    if (window) return true;
    std::printf("the uninstaller showed no window\n");
    TerminateProcess(process.hProcess, 3);
    return false;
}

int EndUninstaller(HWND window, const PROCESS_INFORMATION& process) {
    PostMessageA(ChildByText(window, "Exit"), BM_CLICK, 0, 0);
    std::printf("clicked Exit\n");
    DWORD code = 259;
    if (WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    else TerminateProcess(process.hProcess, 3);
    std::printf("uninstaller ended with exit code %lu\n", code);
    return code == 0 ? 0 : 1;
}

int Shot(const char* exe, const std::string& file) {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
    if (!StartUninstaller(exe, process, window)) return 1;
    Sleep(800);
    Screenshot(file);
    HDC screen = GetDC(nullptr);
    RECT client{};
    GetClientRect(window, &client);
    std::printf("window shown at %d DPI, client area %ldx%ld\n", GetDeviceCaps(screen, LOGPIXELSY), client.right,
                client.bottom);
    ReleaseDC(nullptr, screen);
    return EndUninstaller(window, process);
}

// The stand-in catalog in a process of its own, as the real one is: the
// uninstaller waits for that process to end after closing its window.
bool StartCatalog(const char* caption, PROCESS_INFORMATION& catalog) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = std::string("\"") + self + "\" catalog \"" + caption + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    return CreateProcessA(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &catalog);
}

int Drive(const char* exe, const char* caption, const std::string& folder) {
    PROCESS_INFORMATION catalog{};
    if (!StartCatalog(caption, catalog)) {
        std::printf("could not start the stand-in catalog\n");
        return 1;
    }
    Sleep(1500);
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
    if (!StartUninstaller(exe, process, window)) return 1;
    Sleep(800);
    Screenshot(folder + "\\1-window.bmp");
    std::printf("window shown: \"%s\"\n", WindowText(window).c_str());
    PostMessageA(ChildByText(window, "Uninstall"), BM_CLICK, 0, 0);
    std::printf("clicked Uninstall\n");
    const DWORD clicked = GetTickCount();
    HWND box = WaitForWindow(process.dwProcessId, "#32770", 600000);
    if (box) {
        std::printf("uninstall took %lu ms\n", GetTickCount() - clicked);
        std::fflush(stdout);
        // Lets a benchmark read the process's figures while the box shows.
        if (const char* hold = std::getenv("WALKTHROUGH_HOLD_MS")) Sleep(std::strtoul(hold, nullptr, 10));
        Sleep(800);
        Screenshot(folder + "\\2-message.bmp");
        std::printf("message box \"%s\": %s\n", WindowText(box).c_str(),
                    WindowText(GetDlgItem(box, 0xFFFF)).c_str());
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        std::printf("clicked OK\n");
        Sleep(500);
    } else {
        std::printf("no message box appeared\n");
    }
    const int result = EndUninstaller(window, process);
    // The stand-in ends by itself once asked to close; one still running was not asked.
    const bool asked = WaitForSingleObject(catalog.hProcess, 0) == WAIT_OBJECT_0;
    if (!asked) TerminateProcess(catalog.hProcess, 1);
    std::printf("catalog window %s\n", asked ? "was asked to close" : "was not asked to close");
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "catalog" && argc == 3) {
        CatalogThread(argv[2]);
        return 0;
    }
    if (mode == "drive" && argc == 5) return Drive(argv[2], argv[3], argv[4]);
    if (mode == "shot" && argc == 4) return Shot(argv[2], argv[3]);
    std::fprintf(stderr, "usage: Walkthrough catalog <caption> | drive <exe> <caption> <folder> | shot <exe> <file>\n");
    return 2;
}
