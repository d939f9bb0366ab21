// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOutcome.h"
#include "cli/ImageCheck.h"

#include <QString>

#include <cstdio>

// Prints the image's path, size and SHA-256 to out. The image may still fail to be
// read back.
CliOutcome reportImage(const QString& path, std::FILE* out);

// The verdict of a dump compared with the image at path: the image's report and
// "identical" on stdout, or how they differ (ExitCode::Differs).
CliOutcome reportCheck(const QString& path, const ImageCheck::Verdict& verdict);
