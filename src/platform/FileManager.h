// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// Shows a file selected in the desktop's file manager, asked over the session bus
// (org.freedesktop.FileManager1.ShowItems) without waiting for its answer. Where no file
// manager answers (no bus, no such service, a refusal), openFolder is given the file's
// folder instead.
void showInFileManager(const QString& file, std::function<void(const QString& folder)> openFolder);
