// The floor that bench/run holds the program's folder removal against: the
// fewest calls that remove a tree (a basic, large-fetch listing, DeleteFileW,
// RemoveDirectoryW), clearing no attribute and following no link.
//
//   RemovalFloor.exe FOLDER     prints "removal took N ms"; exit code 0 when
//                               the folder is gone
#include "Files.h"
#include "Host.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotEntry(data.cFileName)) continue;
            const std::wstring child = path + L"\\" + data.cFileName;
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(child.c_str());
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                RemoveDirectoryW(child.c_str());
            else
                RemoveTree(child);
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

int main() {
    const auto arguments = winetest::Arguments();
    if (arguments.size() != 2) {
        std::printf("usage: RemovalFloor.exe FOLDER\n");
        return 2;
    }
    // The long form, as the program uses under its data folder.
    const std::wstring folder = winetest::LongForm(arguments[1]);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    RemoveTree(folder);
    QueryPerformanceCounter(&end);
    std::printf("removal took %.1f ms\n",
                1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : 1;
}
