// ./run's demo and bench/run's driver, on the Wine tests' library.
//
//   Walkthrough layout CD EXE (--title TITLE | --ini FILE) [--sample-data]
//       lays out CD with a copy of EXE and data\catalog.ini; with
//       --sample-data, a small per-user data folder too
//   Walkthrough show CD [--stand-in CAPTION] [--list]
//       starts the uninstaller from CD (and a shown stand-in catalog) and
//       waits until the user has ended it
//   Walkthrough drive CD [--stand-in CAPTION] [--shots FOLDER] [--list]
//       one whole run with no one at the screen: Uninstall, OK, Exit, with
//       screenshots (PNG, cropped to the uninstaller's windows) in FOLDER;
//       WALKTHROUGH_HOLD_MS keeps the box up that long for a benchmark to
//       read the program's figures
//   Walkthrough shot CD FILE
//       starts the uninstaller from CD, saves a screenshot (PNG) of its
//       window in FILE and clicks Exit
//   --list shows the data folder's entries before and after.
#include "Files.h"
#include "Host.h"
#include "Program.h"
#include "Screenshot.h"
#include "StandIn.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace winetest;

namespace {

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

bool g_list = false;

void ShowDataFolder(const char* when) {
    if (!g_list) return;
    const std::string data = DataFolder();
    Say(std::string(when) + ":");
    if (!Exists(data)) return Say("  (the data folder is gone)");
    Say("  Trovamix\\");
    for (const Entry& entry : ListTree(data)) Say("  Trovamix" + entry.name);
}

// The uninstaller's windows as they show, and no more of the empty screen.
void Screenshot(const std::string& path, const std::vector<HWND>& windows) {
    SaveScreenshot(path, AroundWindows(windows));
    Say("screenshot: " + UnixPathOf(path));
}

int Layout(const std::string& cdFolder, const std::string& exe, const std::vector<std::string>& options) {
    std::string ini;
    bool sample = false;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--sample-data") sample = true;
        else if (options[i] == "--title" && i + 1 < options.size()) ini = "[General]\r\ntitle=" + options[++i] + "\r\n";
        else if (options[i] == "--ini" && i + 1 < options.size()) ini = ReadBytes(options[++i]);
        else return 2;
    }
    LayOutCd(cdFolder, exe, CdOptions{ini});
    Say("CD: " + cdFolder);
    if (sample) {
        const std::string data = FreshFolder(DataFolder());
        MakeFile(data + "\\favourites.txt", "favourites\r\n");
        MakeFile(data + "\\catalogs\\spring\\recent.lst", "recent\r\n");
        MakeFile(data + "\\cache\\thumbs.db", "thumbnail\r\n");
        Say("per-user data folder: " + data + "\\");
    }
    return 0;
}

std::unique_ptr<StandInCatalog> StartStandIn(const std::string& caption) {
    if (caption.empty()) return nullptr;
    CatalogOptions options;
    options.caption = caption;
    options.visible = true;
    auto catalog = std::make_unique<StandInCatalog>(options);
    Say("stand-in catalog window: \"" + caption + "\"");
    return catalog;
}

void SayCatalog(StandInCatalog* catalog) {
    if (catalog) Say(std::string("catalog window ") + (catalog->Closed() ? "was asked to close" : "was not asked to close"));
}

// A person is at the screen: the demo lasts as long as they like, up to a day.
int Show(const std::string& cdFolder, const std::string& caption) {
    ShowDataFolder("before");
    const auto catalog = StartStandIn(caption);
    Program program(cdFolder + "\\Uninstall.exe");
    Say("the uninstaller is up: try it");
    const auto code = program.Finish(24 * 3600 * 1000);
    Say(code ? Format("uninstaller ended with exit code %lu", *code) : std::string("uninstaller did not end"));
    SayCatalog(catalog.get());
    ShowDataFolder("after");
    return code && *code == 0 ? 0 : 1;
}

int Drive(const std::string& cdFolder, const std::string& caption, const std::string& shots) {
    ShowDataFolder("before");
    const auto catalog = StartStandIn(caption);
    Program program(cdFolder + "\\Uninstall.exe");
    Say("window shown: \"" + TextOf(program.window) + "\"");
    if (!shots.empty()) {
        Sleep(800);
        Screenshot(shots + "\\1-window.png", {program.window});
    }
    const ULONGLONG clicked = Now();
    program.ClickOn(program.uninstallButton);
    Say("clicked Uninstall");
    if (const auto box = program.WaitBox(600000)) {
        Say(Format("uninstall took %llu ms", Now() - clicked));
        if (const char* hold = std::getenv("WALKTHROUGH_HOLD_MS")) Sleep(std::strtoul(hold, nullptr, 10));
        if (!shots.empty()) {
            Sleep(800);
            Screenshot(shots + "\\2-message.png", {program.window, box->window});
        }
        Say("message box \"" + box->caption + "\": " + box->text);
        program.Dismiss(*box);
        Say("clicked OK");
    } else {
        Say("no message box appeared");
    }
    Say("clicked Exit");
    const auto code = program.Exit(15000);
    Say(code ? Format("uninstaller ended with exit code %lu", *code) : std::string("uninstaller did not end"));
    SayCatalog(catalog.get());
    ShowDataFolder("after");
    return code && *code == 0 ? 0 : 1;
}

int Shot(const std::string& cdFolder, const std::string& file) {
    Program program(cdFolder + "\\Uninstall.exe");
    Sleep(800);
    Screenshot(file, {program.window});
    HDC screen = GetDC(nullptr);
    RECT client{};
    GetClientRect(program.window, &client);
    Say(Format("window shown at %d DPI, client area %ldx%ld", GetDeviceCaps(screen, LOGPIXELSY), client.right,
               client.bottom));
    ReleaseDC(nullptr, screen);
    Say("clicked Exit");
    const auto code = program.Exit(15000);
    Say(code ? Format("uninstaller ended with exit code %lu", *code) : std::string("uninstaller did not end"));
    return code && *code == 0 ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: Walkthrough layout CD EXE (--title TITLE | --ini FILE) [--sample-data]\n"
                 "       Walkthrough show CD [--stand-in CAPTION] [--list]\n"
                 "       Walkthrough drive CD [--stand-in CAPTION] [--shots FOLDER] [--list]\n"
                 "       Walkthrough shot CD FILE\n");
    return 2;
}

}  // namespace

int main() {
    const std::vector<std::string> arguments = Arguments();
    if (arguments.size() < 3) return Usage();
    const std::string& mode = arguments[1];
    const std::string& cd = arguments[2];
    std::string caption, shots;
    try {
        if (mode == "layout" && arguments.size() >= 4)
            return Layout(cd, arguments[3], {arguments.begin() + 4, arguments.end()});
        if (mode == "shot" && arguments.size() == 4) return Shot(cd, arguments[3]);
        for (std::size_t i = 3; i < arguments.size(); ++i) {
            if (arguments[i] == "--stand-in" && i + 1 < arguments.size()) caption = arguments[++i];
            else if (arguments[i] == "--shots" && i + 1 < arguments.size()) shots = arguments[++i];
            else if (arguments[i] == "--list") g_list = true;
            else return Usage();
        }
        if (mode == "show") return Show(cd, caption);
        if (mode == "drive") return Drive(cd, caption, shots);
    } catch (const std::exception& error) {
        std::printf("walkthrough: %s\n", error.what());
        return 1;
    }
    return Usage();
}
