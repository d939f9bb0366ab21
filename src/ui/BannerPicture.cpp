// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/BannerPicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

// Paints two pictures from shared shapes: the banner, returned as an image by paintBanner(), and
// an icon, drawn by paintIcon() on the caller's painter. The helpers use fixed coordinates and
// leave all scaling to the painter's transform. The plug and the calculator are drawn in banner
// units and moved and enlarged for the icon, while the icon's tile and cable have coordinates of
// their own. Later shapes cover earlier ones, so the order of the calls is part of the picture.
constexpr int kWidth = kBannerSize.width();
constexpr int kHeight = kBannerSize.height();

const QString kTitle = QStringLiteral("Brevin");
const QString kSubtitle = QStringLiteral("copies a TI-92's ROM into a file");

// The colours of the banner's left part, where the window's captions stand.
struct Ground
{
    QColor top;
    // Ends the gradient and also fills the image before anything is painted.
    QColor bottom;
    QColor title;
    QColor subtitle;
};

const Ground kLightGround{QColor(0xe4, 0xed, 0xf7), QColor(0xf2, 0xf4, 0xf7),
                          QColor(0x1d, 0x3f, 0x6e), QColor(0x4a, 0x5a, 0x70)};

// The window's own background, so its light text reads as well on the banner as beside it.
Ground groundFor(const QPalette& palette)
{
    // Lightness runs from 0 to 255. Dark text (black is 0) means a light theme and takes the fixed
    // colours; light text (white is 255) takes its ground from the palette.
    if (palette.color(QPalette::WindowText).lightness() <= 128)
        return kLightGround;
    const QColor window = palette.color(QPalette::Window);
    // lighter(125) raises the colour's brightness by a quarter, from 40 to 50 for instance, so the
    // ground darkens downwards to the exact window colour.
    return {window.lighter(125), window, QColor(0x9c, 0xc3, 0xf5), QColor(0xb4, 0xbf, 0xcc)};
}
const QColor kPanelTop(0x2a, 0x5c, 0x9a);
const QColor kPanelBottom(0x17, 0x34, 0x5e);

QFont bannerFont(int pixelSize, QFont::Weight weight, bool italic = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels counts in the painter's units and grows with its scale: 31 becomes 62
    // device pixels at scale 2.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

// Plain on the left, where the window's labels and port list stand over the picture.
void paintBackground(QPainter& painter, const Ground& ground)
{
    QLinearGradient plain(0, 0, 0, kHeight);
    plain.setColorAt(0, ground.top);
    plain.setColorAt(1, ground.bottom);
    painter.fillRect(0, 0, kWidth, kHeight, plain);

    QPainterPath panel;
    // The panel's left edge slants from x = 214 at the top to 186 at the bottom.
    panel.moveTo(214, 0);
    panel.lineTo(kWidth, 0);
    panel.lineTo(kWidth, kHeight);
    panel.lineTo(186, kHeight);
    panel.closeSubpath();
    QLinearGradient dark(0, 0, 0, kHeight);
    dark.setColorAt(0, kPanelTop);
    dark.setColorAt(1, kPanelBottom);
    painter.fillPath(panel, dark);
    painter.setPen(QPen(QColor(0xf0, 0xa8, 0x30), 3));
    // Runs parallel to the panel's edge, 4 units to its left, leaving a thin strip of the ground
    // between. Both ends lie a unit outside the picture, so they are cut off by its border.
    painter.drawLine(QPointF(210, -1), QPointF(182, kHeight + 1));
}

void paintTitle(QPainter& painter, const Ground& ground)
{
    painter.setPen(ground.title);
    painter.setFont(bannerFont(31, QFont::Bold));
    // The point is the left end of the text's baseline, not its top corner.
    painter.drawText(QPointF(9, 31), kTitle);
    painter.setPen(ground.subtitle);
    painter.setFont(bannerFont(10, QFont::Normal, true));
    painter.drawText(QPointF(11, 43), kSubtitle);
}

// Declared ahead because paintCable() ends by drawing the plug, which is defined after it.
void paintPlug(QPainter& painter);

// The cable runs from the calculator's link port down to a nine-pin plug.
void paintCable(QPainter& painter)
{
    QPainterPath cable;
    cable.moveTo(226, 22);
    // Starts on the calculator's left edge, x = 226, and ends where the plug begins. The
    // calculator is painted later and covers the part of the round cap that reaches into it.
    cable.cubicTo(196, 18, 214, 78, 172, 73);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x24), 4, Qt::SolidLine, Qt::RoundCap));
    // Only the stroke appears as long as no earlier step has set a brush; one left on the painter
    // would fill the curve.
    painter.drawPath(cable);
    painter.setPen(QPen(QColor(0x6a, 0x6e, 0x78), 1.2, Qt::SolidLine, Qt::RoundCap));
    // The same curve again, thinner, lighter and one unit higher, gives the cable its highlight.
    painter.drawPath(cable.translated(0, -1));
    paintPlug(painter);
}

// A nine-pin plug facing left; the cable enters it at (172, 73).
void paintPlug(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x3a, 0x3e, 0x46), 1));
    painter.setBrush(QColor(0x8d, 0x93, 0x9c));
    painter.drawRoundedRect(QRectF(160, 66, 14, 14), 2, 2);
    QPolygonF shell;
    // The shell is 20 units high at the body, x = 160, and narrows to 14 at its open end, x = 140.
    shell << QPointF(160, 63) << QPointF(160, 83) << QPointF(140, 80) << QPointF(140, 66);
    painter.setBrush(QColor(0xb8, 0xbe, 0xc6));
    painter.drawPolygon(shell);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x33, 0x3a));
    // Five pins stand at y = 66.5 to 79.3 in steps of 3.2. The four of the other row start half a
    // step lower, at 68.1, and so sit between them.
    for (int pin = 0; pin < 5; ++pin)
        painter.drawEllipse(QPointF(151, 66.5 + pin * 3.2), 0.9, 0.9);
    for (int pin = 0; pin < 4; ++pin)
        painter.drawEllipse(QPointF(146, 68.1 + pin * 3.2), 0.9, 0.9);
}

void paintScreen(QPainter& painter, const QRectF& screen)
{
    QLinearGradient lcd(screen.topLeft(), screen.bottomRight());
    lcd.setColorAt(0, QColor(0xc3, 0xd2, 0xa8));
    lcd.setColorAt(1, QColor(0xa4, 0xb8, 0x8a));
    painter.setPen(QPen(QColor(0x2e, 0x33, 0x3b), 2));
    painter.setBrush(lcd);
    painter.drawRoundedRect(screen, 2, 2);

    const QColor pixels(0x2c, 0x36, 0x2a);
    painter.setPen(QPen(pixels, 0.8));
    // The horizontal axis lies 3 units below the middle. For the banner's screen, 34 high from y =
    // 15, that is 32 + 3 = 35; the curve starts 8 below it, at 43, still inside the screen.
    const qreal axisY = screen.center().y() + 3;
    painter.drawLine(QPointF(screen.left() + 3, axisY), QPointF(screen.right() - 3, axisY));
    painter.drawLine(QPointF(screen.left() + 14, screen.top() + 3),
                     QPointF(screen.left() + 14, screen.bottom() - 3));
    QPainterPath curve;
    curve.moveTo(screen.left() + 4, axisY + 8);
    curve.cubicTo(screen.left() + 20, axisY - 26, screen.left() + 40, axisY + 22,
                  screen.right() - 5, screen.top() + 5);
    painter.setPen(QPen(pixels, 1.3));
    // Without this the screen's gradient, still set as the brush, would fill the curve.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}

void paintKeys(QPainter& painter, const QRectF& body)
{
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            // Steps of 7 and 6.5 leave gaps of 1.6 and 1.9 between keys. The last column ends 8 +
            // 56 + 5.4 = 69.4 units from the left, short of the round pad, which starts at 74 on a
            // body 94 wide.
            const QRectF key(body.left() + 8 + column * 7.0, body.top() + 46 + row * 6.5, 5.4, 4.6);
            painter.setBrush(row == 0 && column < 3 ? QColor(0x3d, 0x6f, 0xb0)
                                                    : QColor(0x3a, 0x3f, 0x48));
            painter.drawRoundedRect(key, 1, 1);
        }
    }
    painter.setBrush(QColor(0x3a, 0x3f, 0x48));
    painter.drawRoundedRect(QRectF(body.left() + 22, body.top() + 65.5, 33, 4), 1.5, 1.5);
    const QPointF pad(body.right() - 12, body.top() + 57);
    painter.setBrush(QColor(0x5b, 0x61, 0x6c));
    painter.drawEllipse(pad, 8, 8);
    painter.setBrush(QColor(0x8c, 0x92, 0x9c));
    painter.drawEllipse(pad, 3, 3);
}

// A landscape calculator with a wide screen over a full keyboard.
void paintCalculator(QPainter& painter)
{
    // Spans x = 226 to 320 and y = 9 to 83. The cable's start and the icon's placement rely on
    // this position, so moving the body means adjusting both.
    const QRectF body(226, 9, 94, 74);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    // The translucent shadow comes first, so the body leaves only its lower right rim visible.
    painter.drawRoundedRect(body.translated(2, 3), 7, 7);

    QLinearGradient shell(body.topLeft(), body.bottomLeft());
    shell.setColorAt(0, QColor(0xdc, 0xe0, 0xe6));
    shell.setColorAt(1, QColor(0xa9, 0xb0, 0xba));
    painter.setPen(QPen(QColor(0x4b, 0x50, 0x58), 1));
    painter.setBrush(shell);
    painter.drawRoundedRect(body, 7, 7);

    // 78 units of screen leave a margin of 8 on either side of the 94 wide body.
    paintScreen(painter, QRectF(body.left() + 8, body.top() + 6, 78, 34));
    paintKeys(painter, body);
}

// The icon's tile: the banner's light ground and dark panel apart by its orange line.
void paintIconTile(QPainter& painter)
{
    QPainterPath tile;
    // Leaves 12 units free on each side of a 256 unit square; the gradients run over the same
    // span, 12 to 244.
    tile.addRoundedRect(QRectF(12, 12, 232, 232), 40, 40);
    QLinearGradient light(0, 12, 0, 244);
    light.setColorAt(0, kLightGround.top);
    light.setColorAt(1, kLightGround.bottom);
    painter.fillPath(tile, light);

    // Shapes are cut to the tile rather than clipped: SVG output keeps no clipping.
    const auto rightOf = [](qreal shift) {
        // Everything right of a slanted line that falls from x = 150 at the top to 88 at the
        // bottom, moved sideways by the shift.
        QPainterPath part;
        part.moveTo(150 + shift, 0);
        part.lineTo(256, 0);
        part.lineTo(256, 256);
        part.lineTo(88 + shift, 256);
        part.closeSubpath();
        return part;
    };
    QLinearGradient dark(0, 12, 0, 244);
    dark.setColorAt(0, kPanelTop);
    dark.setColorAt(1, kPanelBottom);
    painter.fillPath(tile.intersected(rightOf(3)), dark);
    // The area right of the line at -3 less that at +3 is a slanted band 6 units wide, x = 147 to
    // 153 at the top, which meets the dark part without overlapping it.
    painter.fillPath(tile.intersected(rightOf(-3).subtracted(rightOf(3))),
                     QColor(0xf0, 0xa8, 0x30));
}

// The banner's cable from the calculator down to the plug, drawn for the icon's scale.
void paintIconCable(QPainter& painter)
{
    QPainterPath cable;
    cable.moveTo(70, 74);
    cable.cubicTo(30, 72, 24, 150, 66, 176);
    cable.cubicTo(88, 190, 128, 206, 98, 206);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x24), 9, Qt::SolidLine, Qt::RoundCap));
    // The painter comes from the caller and may carry a brush, which would fill the curve.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cable);
    painter.setPen(QPen(QColor(0x6a, 0x6e, 0x78), 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(cable.translated(0, -2));
}

} // namespace

// The coordinates expect a painter whose units map a 256 unit square to the icon, and render hints
// are left to the caller. The cable goes before the plug and the calculator, so that both cover
// its ends.
void paintIcon(QPainter& painter)
{
    paintIconTile(painter);
    paintIconCable(painter);

    painter.save();
    // Puts the plug's cable entry (172, 73) at 172 * 2.2 - 280 = 98.4 and 73 * 2.2 + 45.4 = 206,
    // where paintIconCable() ends.
    painter.translate(-280, 45.4);
    painter.scale(2.2, 2.2);
    paintPlug(painter);
    painter.restore();

    painter.save();
    // Moves the body's corner (226, 9) to (64, 42), so it covers the cable's start at (70, 74).
    // Moving before scaling keeps the offset in icon units.
    painter.translate(-331.5, 26.25);
    painter.scale(1.75, 1.75);
    paintCalculator(painter);
    painter.restore();
}

QString bannerText()
{
    // Built from the strings paintTitle() draws, so the spoken name and the picture agree.
    return kTitle + QStringLiteral(": ") + kSubtitle;
}

QImage paintBanner(const QPalette& palette, qreal scale)
{
    const Ground ground = groundFor(palette);
    // The size is rounded to whole pixels: 328 x 91 at scale 1.25 gives 410 x 114, though the
    // drawing covers only 113.75 rows. A new image holds undefined pixels, so the fill also gives
    // that last row a fitting colour.
    QImage image((QSizeF(kBannerSize) * scale).toSize(), QImage::Format_RGB32);
    image.fill(ground.bottom);
    QPainter painter(&image);
    // Drawn in the banner's own units, each as many pixels as the screen shows for one.
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(painter, ground);
    paintTitle(painter, ground);
    paintCable(painter);
    paintCalculator(painter);
    // Painting must be finished before the image is read for the conversion.
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888);
}
