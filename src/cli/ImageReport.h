#pragma once

#include <QString>

#include <cstdio>

// Prints the image's path, size and SHA-256 to out. Returns the exit code: the
// image may still fail to be read back.
int reportImage(const QString& path, std::FILE* out, QString& error);
