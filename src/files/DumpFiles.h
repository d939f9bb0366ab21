// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The dump's numbered files: the work file collects the accepted payloads (opened by
// the target selection), the image file receives the unpacked ROM.
namespace DumpFiles {
inline constexpr int kWorkFile = 1;
inline constexpr int kImageFile = 2;
} // namespace DumpFiles
