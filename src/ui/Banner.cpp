// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Banner.h"

#include "ui/Accessibility.h"
#include "ui/BannerPicture.h"

#include <QPaintEvent>
#include <QPainter>

Banner::Banner(QWidget* parent) : QWidget(parent)
{
    Accessibility::showAsPicture(this);
    setAccessibleName(bannerText());
}

QImage Banner::picture()
{
    // The banner is 328 x 91 pixels at 96 dpi; a denser screen gets more pixels for it.
    const qreal ratio = devicePixelRatioF();
    const qreal scale = ratio * logicalDpiY() / 96.0;
    if (m_picture.isNull() || m_scale != scale || m_paletteKey != palette().cacheKey()) {
        m_picture = paintBanner(palette(), scale);
        m_picture.setDevicePixelRatio(ratio);
        m_scale = scale;
        m_paletteKey = palette().cacheKey();
    }
    return m_picture;
}

void Banner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture());
}
