// A stand-in for a DLL that someone put beside the program under a system
// DLL's name. Loaded, it leaves "<its own path>.loaded" holding the path of
// the program that loaded it, and then refuses to stay.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 8] = L"";
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return FALSE;
    lstrcatW(path, L".loaded");
    HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) {
        char program[MAX_PATH] = "";
        const DWORD size = GetModuleFileNameA(nullptr, program, sizeof program);
        DWORD written = 0;
        WriteFile(marker, program, size, &written, nullptr);
        CloseHandle(marker);
    }
    return FALSE;
}
