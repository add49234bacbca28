// What the end-to-end tests of Uninstall.exe under Wine share: the exes
// under test, the fixture every case starts from, the product's texts as
// a user reads them, and the checks of the result box.
//
// Each area of the program has its file (WindowTest.cpp, ...); the test
// program runs one area at a time (--area), and ctest runs each area on
// each build (register.cmake).
#pragma once

#include "Files.h"
#include "Host.h"
#include "Program.h"
#include "StandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace e2e {

using namespace winetest;

// The exe of this test program's word size (--exe), and the 32-bit one
// that ships (--shipped).
const std::string& ExeUnderTest();
const std::string& ShippedExe();

// An earlier title line (LF only), lines that are no entry of "title", and
// the last entry, which counts.
constexpr char kCatalogIni[] =
    "[General]\r\n"
    "title=Old Catalog\n"
    "Title=Wrong Case\r\n"
    "title =Wrong Blank\r\n"
    "title=Spring Catalog\r\n"
    "version=7\r\n";
constexpr char kCatalogCaption[] = "Spring Catalog - Trovamix";
constexpr char kInfoText[] = "\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n";
constexpr char kSuccessText[] = "Trovamix has been successfully uninstall!";
std::string IncompleteText(const std::string& dataFolder);

// Every case: the prefix has an application-data folder, the case has a
// scratch folder of its own, and the data folder is cleared at the end.
class E2E : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // C:\trovamix-e2e\<case>: outside the user's profile, so that a CD's
    // path stays plain whatever the user's name.
    std::string CaseFolder() const;
    // A CD in the case folder with a copy of the exe under test.
    Cd MakeCd(const CdOptions& options = CdOptions{kCatalogIni});
    // An empty per-user data folder.
    std::string FreshDataFolder() { return FreshFolder(DataFolder()); }

    // Starts the program from `cd`, clicks Uninstall once and runs `atBox`
    // while the result box shows, with the time since the click; then OK
    // and Exit.
    void UninstallOnce(const Cd& cd, const std::function<void(Program&, const Box&, ULONGLONG)>& atBox);
};

// The uninstall action's box: caption, text, one OK, no owner, no icon, the
// main window enabled while it shows.
void ExpectResultBox(Program& program, const Box& box, const std::string& text);
void ExpectSingleOk(const Box& box);
// The data folder went whole, and the box says so.
void ExpectRemovedWhole(Program& program, const Box& box);
// Exit clicked (unless it ended already), and the program ends with code 0.
void ExpectExit(Program& program);

}  // namespace e2e
