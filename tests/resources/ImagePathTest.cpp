#include "backend/plugins/ui/ImagePath.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

struct FolderCase {
    const char* name;
    const char* executable_folder;
    const char* path;
};

void PrintTo(const FolderCase& row, std::ostream* os)
{
    *os << row.name;
}

class ImagePathFolder : public ::testing::TestWithParam<FolderCase> {
};

TEST_P(ImagePathFolder, PathAndEveryFileValueUseOnlyForwardSlashes)
{
    const FolderCase c = GetParam();
    ImagePath::init(QString::fromUtf8(c.executable_folder));
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(ImagePath::path(), path);
    EXPECT_EQ(ImagePath::install_ui(), path + "/ui_file/install.ui");
    EXPECT_EQ(ImagePath::uninstall_confirm_ui(), path + "/ui_file/uninstall_confirm.ui");
    for (const auto& e : ImagePath::entries()) {
        const QString v = ImagePath::value(e.name);
        EXPECT_FALSE(v.contains('\\')) << e.name;
        if (e.kind != ImagePath::Kind::Stylesheet) {
            EXPECT_TRUE(v.startsWith(path)) << e.name << " = " << v.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ImagePathFolder,
                         ::testing::Values(FolderCase{"Windows", "C:\\Apps\\Setup", "C:/Apps/Setup/backend/plugins/ui"},
                                           FolderCase{"TrailingSeparator", "D:\\Setup\\",
                                                      "D:/Setup/backend/plugins/ui"},
                                           FolderCase{"DriveRoot", "C:\\", "C:/backend/plugins/ui"},
                                           FolderCase{"MixedSeparators", "C:/Program Files\\Vantora",
                                                      "C:/Program Files/Vantora/backend/plugins/ui"},
                                           FolderCase{"Posix", "/opt/vantora", "/opt/vantora/backend/plugins/ui"},
                                           FolderCase{"NonAscii", "D:\\安装\\Setup",
                                                      "D:/安装/Setup/backend/plugins/ui"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImagePath, ValuesThatTheInstallerReads)
{
    ImagePath::init("C:\\Apps\\Setup");
    EXPECT_EQ(ImagePath::install_ui(), "C:/Apps/Setup/backend/plugins/ui/ui_file/install.ui");
    EXPECT_EQ(ImagePath::install_qss_path(), ":/qss/install.qss");
    EXPECT_EQ(ImagePath::uninstall_confirm_qss_path(), ":/qss/uninstall_confirm.qss");
    EXPECT_EQ(ImagePath::value("path"), ImagePath::path());
    EXPECT_EQ(ImagePath::value("no_such_value"), "");
    EXPECT_EQ(ImagePath::value("Install_ui"), "") << "names are case-sensitive";
}

TEST(ImagePath, IrregularValues)
{
    ImagePath::init("C:\\Apps\\Setup");
    const QString p = ImagePath::path();
    const QMap<QString, QString> expected = {
        {"auto_shutdown_path", p + "./ui_file/auto_shutdown.ui"},
        {"main_window_ui", p + "/ui_file/MainWindows.ui"},
        {"delete_confirmation", p + "/ui_file/delete_confirmation.ui"},
        {"message_ui_2", p + "/ui_file/message2.ui"},
        {"notification_qss_path", ":/qss/NotificationWindow.qss"},
        {"MainWindows_qss_path", ":/qss/MainWindows.qss"},
        {"login_error_icon", p + "/image/login_error.png"},
        {"message_error_icon", p + "/image/login_error.png"},
        {"logo_icon", p + "/image/logo.ico"},
        {"main_window_main_logo", p + "/image/logo.png"},
        {"login_min_icon", p + "/image/login_min.png"},
        {"login_close_icon", p + "/image/login_close.png"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(ImagePath::value(it.key()), it.value()) << it.key().toStdString();
}

TEST(ImagePath, OnlyTheKnownPicturesShareAFile)
{
    ImagePath::init("C:\\Apps\\Setup");
    QMap<QString, QStringList> by_value;
    for (const auto& e : ImagePath::entries())
        by_value[ImagePath::value(e.name)].append(e.name);
    QSet<QString> shared;
    for (auto it = by_value.begin(); it != by_value.end(); ++it) {
        if (it.value().size() > 1)
            shared.insert(it.value().join(','));
    }
    const QSet<QString> expected = {
        "login_error_icon,message_error_icon",    "check_box_icon,check_box_hover_icon",
        "info_icon,project_environment_logo",     "prompt_icon_2,not_support_icon",
        "add_assets_completed,env_complete_icon",
    };
    EXPECT_EQ(shared, expected);
}

TEST(ImagePath, TableHoldsThreeHundredTenValuesBesidesPath)
{
    QSet<QString> names;
    QMap<ImagePath::Kind, int> kinds;
    for (const auto& e : ImagePath::entries()) {
        names.insert(e.name);
        ++kinds[e.kind];
    }
    EXPECT_EQ(names.size(), int(ImagePath::entries().size())) << "names are unique";
    EXPECT_EQ(ImagePath::entries().size() + 1, 310u) << "the table plus miss_base64";
    EXPECT_EQ(kinds[ImagePath::Kind::Form], 40);
    EXPECT_EQ(kinds[ImagePath::Kind::Picture] + kinds[ImagePath::Kind::CopyOf], 225);
    EXPECT_EQ(kinds[ImagePath::Kind::Stylesheet], 44);
    EXPECT_EQ(ImagePath::entries().front().name, std::string("color_ui"));
    EXPECT_EQ(ImagePath::entries().back().name, std::string("batch_submit_qss_path"));
}

TEST(ImagePath, StylesheetValuesDoNotDependOnTheFolder)
{
    QStringList first, second;
    ImagePath::init("C:\\Apps\\Setup");
    for (const auto& e : ImagePath::entries()) {
        if (e.kind == ImagePath::Kind::Stylesheet)
            first << ImagePath::value(e.name);
    }
    ImagePath::init("/somewhere/else");
    for (const auto& e : ImagePath::entries()) {
        if (e.kind == ImagePath::Kind::Stylesheet)
            second << ImagePath::value(e.name);
    }
    EXPECT_EQ(first, second);
    for (const QString& v : first)
        EXPECT_TRUE(v.startsWith(":/qss/") && v.endsWith(".qss")) << v.toStdString();
}

TEST(ImagePath, MissingPictureIsOneLineOfBase64OfTheDescribedPng)
{
    const QString text = ImagePath::miss_base64();
    ASSERT_TRUE(QRegularExpression("^[A-Za-z0-9+/]+={0,2}$").match(text).hasMatch())
        << "one line, standard alphabet";
    EXPECT_EQ(text.size(), 25508);
    EXPECT_TRUE(text.endsWith("==")) << "a byte count one more than a multiple of three";
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(decoded);
    const QByteArray png = *decoded;
    ASSERT_EQ(png.size(), 19129);
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    auto be32 = [&](int at) {
        return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
            (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 1212u);
    EXPECT_EQ(be32(20), 654u);
    EXPECT_EQ(int(png[24]), 8) << "bit depth";
    EXPECT_EQ(int(png[25]), 6) << "RGBA";
    EXPECT_EQ(int(png[28]), 0) << "not interlaced";

    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    // Opaque near-black corners, a lighter symbol in the middle.
    const QColor corner = image.pixelColor(0, 0);
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_LT(corner.lightness(), 40);
    int lighter = 0;
    for (int x = 506; x < 706; x += 4) {
        for (int y = 257; y < 397; y += 4)
            lighter += image.pixelColor(x, y).lightness() > 60;
    }
    EXPECT_GT(lighter, 50);
}

} // namespace
