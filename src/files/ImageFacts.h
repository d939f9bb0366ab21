// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What tells an image file apart: where it is, its size and its SHA-256, read back from
// the file itself.
struct ImageFacts
{
    QString path; // absolute
    qint64 size = 0;
    QByteArray sha256; // in hexadecimal
    QString error;     // why the file could not be read back; the rest is then unknown
};

ImageFacts readImageFacts(const QString& path);
