// The program's windows show its icon: the picture of data/quelton.svg at the sizes window
// managers show, carried as raw pixels.
#include "app/ProgramStartup.h"
#include "platform/application/Application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace quelton {
namespace {

// Draws the SVG afresh at one size as the expected picture, which the test compares with the icon
// that start-up gives the application.
QImage renderedSvg(int size)
{
    QSvgRenderer renderer(QStringLiteral(QUELTON_ICON_SVG));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

TEST(WindowIcon, IsTheSvgsPictureAtEachSizeItCarries)
{
    TApplication application;
    StartProgram(application);
    const QIcon icon = QApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // Checked first, since an icon without sizes would pass the loop with nothing compared.
    ASSERT_EQ(sizes, QList<QSize>({QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        // Converted to renderedSvg's format, so that the comparison is between pixels of one
        // layout.
        const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, renderedSvg(size.width()));
    }
}

} // namespace
} // namespace quelton
