// The floor that bench/run holds the program's folder removal against: the
// fewest calls that remove a tree (a basic, large-fetch listing, DeleteFileW,
// RemoveDirectoryW), clearing no attribute and following no link. Under
// Wine that floor deletes what a Unix link to a file points to; with
// --checked it deletes each file as the program must there, through a
// handle whose object name is the entry's own (NtQueryObject), which is the
// floor of a removal that keeps everything outside the folder.
//
//   RemovalFloor.exe [--checked] FOLDER
//       prints "removal took N ms"; exit code 0 when the folder is gone
#include "Files.h"
#include "Host.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using QueryObject = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
using SetInformationFile = LONG(WINAPI*)(HANDLE, PVOID, PVOID, ULONG, int);
QueryObject g_queryObject = nullptr;
SetInformationFile g_setInformationFile = nullptr;

struct Name {
    USHORT length, maximumLength;
    PWSTR buffer;
};
ULONGLONG g_room[(sizeof(Name) + 0x10000) / sizeof(ULONGLONG) + 1];

std::wstring ObjectName(HANDLE handle) {
    ULONG needed = 0;
    if (g_queryObject(handle, 1, g_room, sizeof g_room, &needed) < 0) return {};
    const auto* name = reinterpret_cast<const Name*>(g_room);
    return std::wstring(name->buffer, name->length / sizeof(wchar_t));
}

// Deleted through a handle, only where its object name is the folder's
// and its own (names that end in a full stop or a blank aside).
void DeleteChecked(const std::wstring& path, const std::wstring& folderName, const wchar_t* name) {
    HANDLE file = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 7, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (ObjectName(file) == folderName + L"\\" + name) {
        ULONG_PTR status[2] = {};
        BOOLEAN deleteFile = TRUE;
        g_setInformationFile(file, status, &deleteFile, sizeof deleteFile, 13);
    }
    CloseHandle(file);
}

std::wstring FolderName(const std::wstring& path) {
    HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return {};
    const std::wstring name = ObjectName(folder);
    CloseHandle(folder);
    return name;
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

void RemoveTree(const std::wstring& path, bool checked) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search != INVALID_HANDLE_VALUE) {
        const std::wstring folderName = checked ? FolderName(path) : std::wstring();
        do {
            if (IsDotEntry(data.cFileName)) continue;
            const std::wstring child = path + L"\\" + data.cFileName;
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && checked)
                DeleteChecked(child, folderName, data.cFileName);
            else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(child.c_str());
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                RemoveDirectoryW(child.c_str());
            else
                RemoveTree(child, checked);
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

int main() {
    const auto arguments = winetest::Arguments();
    const bool checked = arguments.size() == 3 && arguments[1] == "--checked";
    if (arguments.size() != 2 && !checked) {
        std::printf("usage: RemovalFloor.exe [--checked] FOLDER\n");
        return 2;
    }
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    g_queryObject = reinterpret_cast<QueryObject>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryObject")));
    g_setInformationFile =
        reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
    // The long form, as the program uses under its data folder.
    const std::wstring folder = winetest::LongForm(arguments.back());
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    RemoveTree(folder, checked);
    QueryPerformanceCounter(&end);
    std::printf("removal took %.1f ms\n",
                1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : 1;
}
