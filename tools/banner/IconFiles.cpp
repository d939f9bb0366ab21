// SPDX-License-Identifier: GPL-3.0-or-later
#include "banner/IconFiles.h"

#include "ui/BannerPicture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace {

// Draws one icon through the shared paintIcon into three PNG sizes and an SVG. saveIconFiles makes
// each subfolder before it writes there and stops at the first failure, returning that path, so
// files written earlier stay in the folder.
bool savePng(int size, const QString& file)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels; without the fill they would show around the
    // icon.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // paintIcon draws in canvas units, so 48 pixels need a factor of 48 / 256 = 0.1875.
    painter.scale(qreal(size) / kIconCanvas, qreal(size) / kIconCanvas);
    paintIcon(painter);
    painter.end();
    return image.save(file);
}

bool saveSvg(const QString& file)
{
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(kIconCanvas, kIconCanvas));
    svg.setViewBox(QRect(0, 0, kIconCanvas, kIconCanvas));
    svg.setTitle(QStringLiteral("Brevin"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    paintIcon(painter);
    return painter.end();
}

} // namespace

QString saveIconFiles(const QString& folder)
{
    const QDir dir(folder);
    for (const int size : {48, 128, 256}) {
        const QString sized = QStringLiteral("%1x%1").arg(size);
        const QString file = dir.filePath(sized + QStringLiteral("/brevin.png"));
        if (!dir.mkpath(sized) || !savePng(size, file))
            return file;
    }
    const QString svg = dir.filePath(QStringLiteral("scalable/brevin.svg"));
    if (!dir.mkpath(QStringLiteral("scalable")) || !saveSvg(svg))
        return svg;
    return {};
}
