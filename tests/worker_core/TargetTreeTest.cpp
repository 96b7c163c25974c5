#include "platform/TargetTree.h"

#include "TestSupport.h"
#include "Tree.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::TargetTree;
using testing::ElementsAreArray;
using testing::HasSubstr;
using winpath::join;

namespace
{

// --- Which names a path takes below the root.

struct PlaceRow {
    const char* name;
    std::string root;
    std::string path;
    bool ignore_case;
    std::optional<std::vector<std::string>> names; ///< none: the path is refused
    bool names_folder;
};

void PrintTo(const PlaceRow& row, std::ostream* os)
{
    *os << row.name;
}

class PlaceBelowRoot : public testing::TestWithParam<PlaceRow>
{
};

TEST_P(PlaceBelowRoot, GivesTheNamesOrRefuses)
{
    const PlaceRow& row = GetParam();
    if (!row.names) {
        EXPECT_THROW(TargetTree::place(row.root, row.path, row.ignore_case), platform::Error);
        return;
    }
    const TargetTree::Place place = TargetTree::place(row.root, row.path, row.ignore_case);
    EXPECT_THAT(place.names, ElementsAreArray(*row.names));
    EXPECT_EQ(place.names_folder, row.names_folder);
}

const std::string client = "C:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient";
using Names = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Worker, PlaceBelowRoot,
    testing::Values(
        PlaceRow{ "TheRoot", client, client, false, Names{}, false },
        PlaceRow{ "TheRootWithASeparator", client, client + "\\", false, Names{}, true },
        PlaceRow{ "AFileTwoDown", client, client + "\\bin\\渲染 x.dll", false, Names{ "bin", "渲染 x.dll" }, false },
        PlaceRow{ "SlashesDotsAndRuns", client, "C:/Users/u/AppData/Roaming/Vantora/VtClient/./a//b/../c", false,
                  Names{ "a", "c" }, false },
        PlaceRow{ "RunsOfSeparators", client, client + "\\\\a\\\\b\\\\", false, Names{ "a", "b" }, true },
        PlaceRow{ "ThreeDotsIsAName", client, client + "\\...", false, Names{ "..." }, false },
        PlaceRow{ "AFolderBelowWithASeparator", client, client + "\\a\\", false, Names{ "a" }, true },
        PlaceRow{ "BelowADriveRoot", "C:\\", "C:\\a\\b", false, Names{ "a", "b" }, false },
        PlaceRow{ "CaseIgnoredWhereNamesIgnoreIt", client, "c:\\users\\U\\appdata\\roaming\\vantora\\vtclient\\F",
                  true, Names{ "F" }, false },
        PlaceRow{ "CaseKeptWhereNamesKeepIt", client, "c:\\users\\U\\appdata\\roaming\\vantora\\vtclient\\F", false,
                  std::nullopt, false },
        PlaceRow{ "ASiblingSharingTheRootsText", client, client + "2\\f", false, std::nullopt, false },
        PlaceRow{ "UpAndOut", client, client + "\\..\\f", false, std::nullopt, false },
        PlaceRow{ "UpAndBackIn", client, client + "\\..\\VtClient\\f", false, Names{ "f" }, false },
        PlaceRow{ "AnotherDrive", client, "D:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient\\f", false,
                  std::nullopt, false },
        PlaceRow{ "TheRootsParent", client, "C:\\Users\\u\\AppData\\Roaming\\Vantora", false, std::nullopt, false },
        // A NUL would end the name early on its way to the system: "..\0x" would become "..".
        PlaceRow{ "ANulInAName", client, client + std::string("\\..\0x", 5), false, std::nullopt, false }),
    [](const testing::TestParamInfo<PlaceRow>& info) { return std::string(info.param.name); });

// --- Writing.

class TargetTreeWrites : public testing::Test
{
protected:
    TempDir tmp;
    std::string root = join(tmp.path(), "Vantora", "VtClient");
    std::string source = join(tmp.path(), "payload", "VtLauncher.exe");

    void SetUp() override { tree::put(source, "payload"); }
};

TEST_F(TargetTreeWrites, FoldersAboveAndBelowTheRootAreMade)
{
    TargetTree target(root);
    target.create_folders(join(root, "a", "b"));
    target.create_folders(join(root, "a", "b")); // again: nothing to do, no error

    EXPECT_EQ(platform::path_kind(join(root, "a", "b")), platform::PathKind::Folder);
}

TEST_F(TargetTreeWrites, ASingleFilePayloadLandsInTheRootUnderItsName)
{
    TargetTree target(root);
    target.create_folders(root);
    target.copy_file(source, root + "\\");
    EXPECT_EQ(tree::get(join(root, "VtLauncher.exe")), "payload");
}

TEST_F(TargetTreeWrites, FilesOfSeveralFoldersInTurnLandInTheirOwn)
{
    // The open folder is kept between calls: going back to a folder must not write into the last one.
    const std::vector<std::string> folders = { "a", join("a", "b"), "c", "a", "", join("a", "b") };
    TargetTree target(root);
    int n = 0;
    for (const std::string& folder : folders) {
        const std::string to = join(folder.empty() ? root : join(root, folder), "f" + std::to_string(n++));
        target.create_folders(winpath::folder_of(to));
        target.copy_file(source, to);
    }
    EXPECT_EQ(tree::entries(root),
              (std::set<std::string>{ "a/", "a/b/", "c/", "a/f0", "a/b/f1", "c/f2", "a/f3", "f4", "a/b/f5" }));
}

TEST_F(TargetTreeWrites, AFileInTheWayOfAFolderIsAnErrorNamingIt)
{
    tree::put(join(root, "file"), "old");
    TargetTree target(root);
    try {
        target.create_folders(join(root, "file", "below"));
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr(platform::host_path(join(root, "file"))));
    }
    EXPECT_EQ(tree::get(join(root, "file")), "old");
}

TEST_F(TargetTreeWrites, NothingIsWrittenOutsideTheRoot)
{
    tree::make_folder(root);
    const std::vector<std::string> outside = {
        join(tmp.path(), "Vantora", "VtClient2", "f"),
        join(root, "..", "f"),
        join(tmp.path(), "Vantora", "f"),
    };
    TargetTree target(root);
    for (const std::string& path : outside) {
        SCOPED_TRACE(path);
        EXPECT_THROW(target.create_folders(path), platform::Error);
        EXPECT_THROW(target.copy_file(source, path), platform::Error);
        try {
            target.copy_file(source, path);
        } catch (const platform::Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(platform::host_path(path)));
        }
    }
    EXPECT_EQ(tree::entries(join(tmp.path(), "Vantora")), (std::set<std::string>{ "VtClient/" }));
}

// --- Links at or below the root are replaced, never followed.

/// The scene of one case: the root, a folder outside it that links lead to, and a read-only source, so that a
/// write or a mode change through a link shows on the outside file.
struct Scene {
    std::string root;
    std::string outside;
    std::string keep;
    std::string source;
};

struct LinkRow {
    const char* name;
    std::function<void(const Scene&)> lay;
    std::function<void(TargetTree&, const Scene&)> act;
    /// Where the payload's bytes must be, relative to the root.
    std::string landed;
};

void PrintTo(const LinkRow& row, std::ostream* os)
{
    *os << row.name;
}

void file_link(const std::string& to, const std::string& link)
{
    fs::create_symlink(tree::host(to), tree::host(link));
}

void folder_link(const std::string& to, const std::string& link)
{
    fs::create_directory_symlink(tree::host(to), tree::host(link));
}

/// What a folder holds: every entry with its bytes and permissions.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const std::string& entry : tree::entries(folder)) {
        const std::string path = join(folder, entry);
        const auto perms = static_cast<unsigned>(fs::status(tree::host(path)).permissions());
        out[entry] = std::to_string(perms) + ":" + (entry.back() == '/' ? "" : tree::get(path));
    }
    return out;
}

class LinkInTheTarget : public testing::TestWithParam<LinkRow>
{
};

TEST_P(LinkInTheTarget, IsReplacedAndWhatItLeadsToStaysAsItWas)
{
    TempDir tmp;
    const Scene s{ join(tmp.path(), "Vantora", "VtClient"), join(tmp.path(), "outside"),
                   join(tmp.path(), "outside", "keep.txt"), join(tmp.path(), "payload", "f.txt") };
    tree::put(s.keep, "keep");
    tree::put(s.source, "payload");
    fs::permissions(tree::host(s.source), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    tree::make_folder(join(tmp.path(), "Vantora"));
    try {
        GetParam().lay(s);
    } catch (const fs::filesystem_error& e) {
        GTEST_SKIP() << "this host cannot make links here: " << e.what();
    }
    const auto before = snapshot(s.outside);

    TargetTree target(s.root);
    GetParam().act(target, s);

    EXPECT_EQ(snapshot(s.outside), before);
    EXPECT_FALSE(tree::exists(join(s.outside, "none.txt")));
    const std::string landed = join(s.root, GetParam().landed);
    EXPECT_EQ(tree::get(landed), "payload");
    for (std::string at = landed; at.size() >= s.root.size(); at = winpath::folder_of(at)) {
        EXPECT_FALSE(fs::is_symlink(tree::host(at))) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worker, LinkInTheTarget,
    testing::Values(
        LinkRow{ "FileLinkAtTheFilesPlace",
                 [](const Scene& s) {
                     tree::make_folder(s.root);
                     file_link(s.keep, join(s.root, "f.txt"));
                 },
                 [](TargetTree& t, const Scene& s) { t.copy_file(s.source, join(s.root, "f.txt")); }, "f.txt" },
        LinkRow{ "DanglingLinkAtTheFilesPlace",
                 [](const Scene& s) {
                     tree::make_folder(s.root);
                     file_link(join(s.outside, "none.txt"), join(s.root, "f.txt"));
                 },
                 [](TargetTree& t, const Scene& s) { t.copy_file(s.source, join(s.root, "f.txt")); }, "f.txt" },
        LinkRow{ "FolderLinkAtTheFilesPlace",
                 [](const Scene& s) {
                     tree::make_folder(s.root);
                     folder_link(s.outside, join(s.root, "f.txt"));
                 },
                 [](TargetTree& t, const Scene& s) { t.copy_file(s.source, join(s.root, "f.txt")); }, "f.txt" },
        LinkRow{ "FileLinkWhereASingleFileLands",
                 [](const Scene& s) {
                     tree::make_folder(s.root);
                     file_link(s.keep, join(s.root, "f.txt"));
                 },
                 [](TargetTree& t, const Scene& s) { t.copy_file(s.source, s.root + "\\"); }, "f.txt" },
        LinkRow{ "FolderLinkOnTheWay",
                 [](const Scene& s) {
                     tree::make_folder(s.root);
                     folder_link(s.outside, join(s.root, "bin"));
                 },
                 [](TargetTree& t, const Scene& s) {
                     t.create_folders(join(s.root, "bin"));
                     t.copy_file(s.source, join(s.root, "bin", "keep.txt"));
                 },
                 join("bin", "keep.txt") },
        LinkRow{ "FolderLinkOnTheWayNoFolderMadeFirst",
                 [](const Scene& s) {
                     tree::make_folder(s.root);
                     folder_link(s.outside, join(s.root, "bin"));
                 },
                 [](TargetTree& t, const Scene& s) { t.copy_file(s.source, join(s.root, "bin", "keep.txt")); },
                 join("bin", "keep.txt") },
        LinkRow{ "FolderLinkAboveAFolderToMake",
                 [](const Scene& s) {
                     tree::make_folder(s.root);
                     folder_link(s.outside, join(s.root, "bin"));
                 },
                 [](TargetTree& t, const Scene& s) {
                     t.create_folders(join(s.root, "bin", "deeper"));
                     t.copy_file(s.source, join(s.root, "bin", "deeper", "f.txt"));
                 },
                 join("bin", "deeper", "f.txt") },
        LinkRow{ "TheRootItself",
                 [](const Scene& s) { folder_link(s.outside, s.root); },
                 [](TargetTree& t, const Scene& s) {
                     t.create_folders(s.root);
                     t.copy_file(s.source, join(s.root, "keep.txt"));
                 },
                 "keep.txt" }),
    [](const testing::TestParamInfo<LinkRow>& info) { return std::string(info.param.name); });

} // namespace
