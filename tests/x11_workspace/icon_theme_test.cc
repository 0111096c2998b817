#include "platform/linux/workspace/icon_theme.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

TEST(IconTheme, ReadsTheFoldersOfAnIndex) {
  const KeyFile index = parseKeyFile(
      "[Icon Theme]\nName=T\nInherits=Parent,hicolor\nDirectories=16x16/apps,scalable/apps,48x48@2/apps,missing,bad\n"
      "[16x16/apps]\nSize=16\nType=Fixed\n"
      "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n"
      "[48x48@2/apps]\nSize=48\nScale=2\n"
      "[bad]\nSize=none\n");
  EXPECT_EQ(inheritedThemes(index), (std::vector<std::string>{"Parent", "hicolor"}));
  const std::vector<IconDirectory> directories = iconDirectories(index);
  ASSERT_EQ(directories.size(), 3u);
  EXPECT_EQ(directories[0], (IconDirectory{"16x16/apps", 16, 1, IconDirectory::Type::fixed, 16, 16, 2}));
  EXPECT_EQ(directories[1], (IconDirectory{"scalable/apps", 128, 1, IconDirectory::Type::scalable, 8, 512, 2}));
  EXPECT_EQ(directories[2], (IconDirectory{"48x48@2/apps", 48, 2, IconDirectory::Type::threshold, 48, 48, 2}));
}

TEST(IconTheme, SizeDistances) {
  const IconDirectory fixed{"f", 24, 1, IconDirectory::Type::fixed, 24, 24, 2};
  const IconDirectory scalable{"s", 128, 1, IconDirectory::Type::scalable, 16, 256, 2};
  const IconDirectory threshold{"t", 32, 1, IconDirectory::Type::threshold, 32, 32, 2};
  EXPECT_TRUE(directoryMatchesSize(fixed, 24));
  EXPECT_EQ(directorySizeDistance(fixed, 16), 8);
  EXPECT_EQ(directorySizeDistance(fixed, 32), 8);
  EXPECT_TRUE(directoryMatchesSize(scalable, 16));
  EXPECT_EQ(directorySizeDistance(scalable, 8), 8);
  EXPECT_TRUE(directoryMatchesSize(threshold, 30));
  EXPECT_TRUE(directoryMatchesSize(threshold, 34));
  EXPECT_EQ(directorySizeDistance(threshold, 24), 6);
}

// Debian's gtk-3-examples install the widget factory's icon in hicolor as PNG files of some sizes.
TEST(IconTheme, DrawsAnInstalledIconAtEverySizeAsked) {
  for (int64_t side : {32, 24, 16}) {
    const std::optional<std::string> file = findIconFile("gtk3-widget-factory", side, "Adwaita");
    ASSERT_TRUE(file) << side;
    const std::optional<Image> image = drawIconFile(*file, side);
    ASSERT_TRUE(image) << *file;
    EXPECT_EQ(image->width, side);
    EXPECT_EQ(image->height, side);
    ASSERT_EQ(image->rgba.size(), static_cast<size_t>(side * side * 4));
    size_t opaque = 0;
    for (size_t i = 3; i < image->rgba.size(); i += 4) opaque += image->rgba[i] == 255;
    EXPECT_GT(opaque, static_cast<size_t>(side * side / 4)) << "mostly transparent: " << *file;
  }
}

TEST(IconTheme, MissingIconsAreAbsent) {
  EXPECT_FALSE(findIconFile("no-such-icon-anywhere", 32, "Adwaita"));
  EXPECT_FALSE(findIconFile("", 32, "Adwaita"));
  EXPECT_FALSE(findIconFile("../etc/passwd", 32, "Adwaita"));
  EXPECT_TRUE(findIconFile("gtk3-widget-factory", 32, "no-such-theme")) << "hicolor is always searched";
  EXPECT_FALSE(drawIconFile("/etc/hostname", 32));
}

}  // namespace
}  // namespace quorl
