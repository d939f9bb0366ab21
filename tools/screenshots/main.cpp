// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/SystemTexts.h"
#include "dump/DumpDriver.h"
#include "screenshots/DarkPalette.h"
#include "ui/EndBox.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/GuiProgram.h"
#include "ui/WidgetPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>

// brevin-screenshots DIR [dark]
// Saves pictures of the windows into DIR: the main window at start, then both windows
// while the dump waits for the calculator, mid-transfer (24-hour and 12-hour times),
// while converting, and the end box over the finished windows. With "dark" in the
// Fusion style's dark palette, and on a scaled screen (QT_SCALE_FACTOR) at that scale:
// then only the main window and the transfer, named for the palette and the scale
// (main-window-dark.png, transfer-2x.png). On an X server with a window manager the
// pictures are taken from the screen, frames included; on the offscreen platform the
// windows are drawn side by side.

namespace {

using namespace std::chrono_literals;

void settle(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool onScreen()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

// The windows as a person sees them: from the screen where there is one.
QImage picture(const QList<QWidget*>& windows)
{
    if (onScreen()) {
        for (int wait = 0; wait < 50; ++wait) {
            // Shown, and framed by the window manager.
            const bool ready = std::all_of(windows.begin(), windows.end(), [](QWidget* w) {
                return w->windowHandle() && w->windowHandle()->isExposed() &&
                       w->frameGeometry() != w->geometry();
            });
            if (ready)
                break;
            settle(100ms);
        }
        settle(700ms); // the window manager frames and places the windows, they paint
        QRect area;
        for (QWidget* window : windows)
            area |= window->frameGeometry();
        area.adjust(-8, -8, 8, 8);
        return windows.first()
            ->screen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage();
    }
    QApplication::processEvents();
    constexpr int gap = 12;
    QList<QPixmap> shots;
    QSize size(gap, 0);
    for (QWidget* window : windows) {
        shots.append(window->grab());
        size.rwidth() += shots.last().width() + gap;
        size.rheight() = qMax(size.height(), shots.last().height() + 2 * gap);
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x5a, 0x6e, 0x82));
    QPainter painter(&image);
    int x = gap;
    for (const QPixmap& shot : shots) {
        painter.drawPixmap(x, gap, shot);
        x += shot.width() + gap;
    }
    return image;
}

// The progress window stands beside the main window, so that neither hides the other.
void besideMain(Form1& main, Form2& progress)
{
    if (!onScreen())
        return;
    settle(300ms);
    const QRect frame = main.frameGeometry();
    progress.move(frame.right() + 16, frame.top());
}

struct Shot
{
    QString file;
    QString status;
    float position = 0;
    float elapsedTicks = -1; // no tick yet: the clock is off
    QLocale locale;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(SystemText::applicationTitle());
    QTextStream err(stderr);
    const QStringList arguments = QApplication::arguments();
    // The whole screen as it stands, for pictures of the real program at work.
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--screen")) {
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        if (screen.isNull() || !screen.save(arguments[2])) {
            err << "cannot grab the screen into " << arguments[2] << '\n';
            return 1;
        }
        return 0;
    }
    const bool dark = arguments.size() == 3 && arguments[2] == QLatin1String("dark");
    if (arguments.size() != 2 && !dark) {
        err << "usage: brevin-screenshots DIR [dark] | --screen FILE\n";
        return 2;
    }
    if (dark) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(darkPalette());
    }
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QString variant = dark ? QStringLiteral("-dark") : QString();
    if (ratio != 1)
        variant += QStringLiteral("-%1x").arg(ratio);
    const QDir dir(arguments[1]);
    const auto save = [&](const QImage& image, QString name) {
        if (!variant.isEmpty())
            name.replace(QLatin1String(".png"), variant + QLatin1String(".png"));
        const QString path = dir.filePath(name);
        if (!image.save(path)) {
            err << "cannot write " << path << '\n';
            return false;
        }
        err << path << '\n';
        return true;
    };

    WidgetPrompts prompts;
    GuiProgram program(prompts, [](int) {});
    Form1& form1 = program.form1();
    form1.move(40, 40);
    form1.show();
    if (!save(picture({&form1}), QStringLiteral("main-window.png")))
        return 1;

    // The choices of a 2 MB dump on COM 1, as the user leaves them before the start.
    form1.cboPort->setCurrentIndex(0);
    form1.List1->setCurrentRow(1);
    form1.setText(QStringLiteral("/home/pat/roms/ti92.rom"));
    form1.setDumpRunning(true);

    const QLocale hours24(QLocale::English, QLocale::UnitedKingdom);
    const QLocale hours12(QLocale::English, QLocale::UnitedStates);
    const QList<Shot> shots = {
        {QStringLiteral("waiting.png"), SystemText::waitingForCalculator(), 0, -1, hours24},
        {QStringLiteral("transfer.png"), SystemText::connected(), 811741, 1519, hours24},
        {QStringLiteral("transfer-12h.png"), SystemText::connected(), 811741, 1519, hours12},
        {QStringLiteral("converting.png"), SystemText::converting(), 1398101, 3, hours24},
    };
    DumpState& progress = program.dumpState();
    progress.setImageSize(2097152);
    progress.show();
    Form2& form2 = program.form2();
    besideMain(form1, form2);
    for (const Shot& shot : shots) {
        if (!variant.isEmpty() && shot.file != QLatin1String("transfer.png"))
            continue;
        QLocale::setDefault(shot.locale);
        progress.setStatus(shot.status);
        progress.setPosition(shot.position);
        if (shot.elapsedTicks >= 0) {
            progress.setElapsed(shot.elapsedTicks);
            form2.Timer1_Timer();
        }
        if (!save(picture({&form1, &form2}), shot.file))
            return 1;
    }
    if (!variant.isEmpty())
        return 0;

    // The end: the progress window finished behind the end box, which tells what was made.
    QTemporaryDir folder;
    DumpResult result;
    result.image = folder.filePath(QStringLiteral("ti92.rom"));
    QFile image(result.image);
    if (!image.open(QIODevice::WriteOnly) || !image.write(QByteArray(2097152, '\xff')))
        return 1;
    image.close();
    progress.setPosition(2097152);
    progress.startClock();
    progress.setStatus(SystemText::done());
    progress.stopClock();
    bool saved = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box) {
            // Below the two windows rather than over them, so that all three show.
            if (onScreen()) {
                settle(300ms);
                box->move(form1.frameGeometry().left(), form1.frameGeometry().bottom() + 16);
            }
            saved = save(picture({&form1, &form2, box}), QStringLiteral("done.png"));
            box->close();
        }
    });
    prompts.messageBox(SystemText::done(), MessageStyle::Plain, SystemText::doneTitle(),
                       endBoxDetails(result));
    return saved ? 0 : 1;
}
