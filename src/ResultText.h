// What the result box tells the user once an uninstall has run: that the
// data folder went, or what stayed in it and why, with what they can do.
#pragma once

#include "FolderWalk.h"

#include <string>

// Whether the catalog still ran once the wait for it was over: what it saves
// as it closes may bring data back, so the removal is not the end of it.
enum class CatalogAfterRemoval { NotRunning, StillRunning };

// The text after the removal of `folder`, which left `stayed`. Paths are
// WTF-8; each entry is named relative to the folder, the folder itself by
// its own name.
std::string ResultText(const std::string& folder, const RemovalReport& stayed, CatalogAfterRemoval catalog);

// When no data folder could be named, so nothing was removed.
extern const char kNoDataFolderText[];
