// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ImageFacts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

// Reads the file at path through to its end for the hash, and fills in size and digest only once
// that succeeded; on failure the result carries path and error.
ImageFacts readImageFacts(const QString& path)
{
    ImageFacts facts;
    facts.path = QFileInfo(path).absoluteFilePath();
    QFile image(path);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    if (!image.open(QIODevice::ReadOnly) || !sha256.addData(&image)) {
        facts.error = image.errorString();
        return facts;
    }
    facts.size = image.size();
    facts.sha256 = sha256.result().toHex();
    return facts;
}
