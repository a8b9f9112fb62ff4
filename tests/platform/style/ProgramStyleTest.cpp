// The program's style: a window with a menu bar is made without waking the image-format plugins,
// and the icons it supplies itself are the base style's own images.
#include "platform/style/ProgramStyle.h"

#include "platform/application/Application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>

#include <fstream>
#include <memory>
#include <string>

namespace quelton {
namespace {

// The image-format plugins this process has loaded so far, as the dynamic loader maps them.
std::string MappedImagePlugins()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::string found;
    while (std::getline(maps, line)) {
        if (line.find("/imageformats/") != std::string::npos)
            found += line.substr(line.find('/')) + "\n";
    }
    return found;
}

TEST(ProgramStyle, AWindowWithAMenuBarLoadsNoImagePlugin)
{
    ASSERT_EQ(MappedImagePlugins(), "") << "loaded before the test began";
    TApplication application;
    application.Initialize({});
    ASSERT_NE(dynamic_cast<ProgramStyle*>(QApplication::style()), nullptr);

    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(MappedImagePlugins(), "");
}

TEST(ProgramStyle, ExtensionArrowsAreTheBaseStylesImages)
{
    ProgramStyle style;
    const std::unique_ptr<QStyle> base(QStyleFactory::create(style.baseStyle()->name()));
    ASSERT_NE(base, nullptr);
    for (const auto arrow : {QStyle::SP_ToolBarHorizontalExtensionButton,
                             QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(static_cast<int>(arrow));
        const QIcon ours = style.standardIcon(arrow);
        const QIcon theirs = base->standardIcon(arrow);
        ASSERT_FALSE(ours.isNull());
        for (int size : {8, 16, 32})
            EXPECT_EQ(ours.pixmap(size).toImage(), theirs.pixmap(size).toImage()) << size;
    }
    // Everything else is the base style's.
    EXPECT_EQ(style.standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32).toImage(),
              base->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32).toImage());
}

} // namespace
} // namespace quelton
