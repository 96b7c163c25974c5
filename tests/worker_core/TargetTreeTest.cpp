/*
 * Tests TargetTree, which turns a Windows-form path into the names it takes below a client root
 * and writes folders and files only there. A table of rows checks TargetTree::place: the names
 * below the root, whether the path ends as a folder, and which paths it refuses with
 * platform::Error. A fixture then runs create_folders and copy_file against a scratch root,
 * checking what lands where and that paths outside are refused without writing. The last table
 * plants a symbolic link in the old client folder before the writes and checks that the link is
 * replaced and what it leads to stays as it was.
 */
#include "platform/TargetTree.h"

#include "TestSupport.h"
#include "Tree.h"
#include "platform/Entry.h"
#include "platform/Error.h"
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
    // Whether the root's part of the path is matched without regard to case: the same lower-case
    // path is taken when true and refused when false.
    bool ignore_case;
    std::optional<std::vector<std::string>> names; ///< none: the path is refused
    // True when the path ends with a separator, even with no names: "TheRootWithASeparator" gives
    // no names but true.
    bool names_folder;
};

// Lets the test framework print a row by its name alone, in place of its fields.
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
    // A row without names expects a refusal; the lines below would dereference the empty optional.
    if (!row.names) {
        EXPECT_THROW(TargetTree::place(row.root, row.path, row.ignore_case), platform::Error);
        return;
    }
    const TargetTree::Place place = TargetTree::place(row.root, row.path, row.ignore_case);
    EXPECT_THAT(place.names, ElementsAreArray(*row.names));
    EXPECT_EQ(place.names_folder, row.names_folder);
}

// The root of every row but "BelowADriveRoot"; rows build their paths by adding text to it.
const std::string client = "C:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient";
using Names = std::vector<std::string>;

// In "SlashesDotsAndRuns", "." and the empty run between "//" drop out and "b/.." cancels, leaving
// a and c; in "UpAndBackIn", ".." then "VtClient" returns below the root, leaving only f.
INSTANTIATE_TEST_SUITE_P(
    Worker, PlaceBelowRoot,
    testing::Values(
        PlaceRow{ "TheRoot", client, client, false, Names{}, false },
        PlaceRow{ "TheRootWithASeparator", client, client + "\\", false, Names{}, true },
        PlaceRow{ "AFileTwoDown", client, client + "\\bin\\渲染 x.dll", false, Names{ "bin", "渲染 x.dll" }, false },
        PlaceRow{ "SlashesInTheRootsPart", client, "C:/Users/u/AppData/Roaming/Vantora/VtClient\\bin\\f", false,
                  Names{ "bin", "f" }, false },
        PlaceRow{ "SlashesDotsAndRuns", client, "C:/Users/u/AppData/Roaming/Vantora/VtClient/./a//b/../c", false,
                  Names{ "a", "c" }, false },
        PlaceRow{ "RunsOfSeparators", client, client + "\\\\a\\\\b\\\\", false, Names{ "a", "b" }, true },
        PlaceRow{ "ThreeDotsIsAName", client, client + "\\...", false, Names{ "..." }, false },
        PlaceRow{ "AFolderBelowWithASeparator", client, client + "\\a\\", false, Names{ "a" }, true },
        PlaceRow{ "BelowADriveRoot", "C:\\", "C:\\a\\b", false, Names{ "a", "b" }, false },
        PlaceRow{ "CaseIgnoredWhereNamesIgnoreIt", client, "c:\\users\\U\\appdata\\roaming\\vantora\\vtclient\\F", true,
                  Names{ "F" }, false },
        PlaceRow{ "DriveLetterInEitherCase", client, "c" + client.substr(1) + "\\F", false, Names{ "F" }, false },
        PlaceRow{ "CaseKeptWhereNamesKeepIt", client, "c:\\users\\U\\appdata\\roaming\\vantora\\vtclient\\F", false,
                  std::nullopt, false },
        PlaceRow{ "ASiblingSharingTheRootsText", client, client + "2\\f", false, std::nullopt, false },
        PlaceRow{ "UpAndOut", client, client + "\\..\\f", false, std::nullopt, false },
        PlaceRow{ "UpAndBackIn", client, client + "\\..\\VtClient\\f", false, Names{ "f" }, false },
        PlaceRow{ "AnotherDrive", client, "D:\\Users\\u\\AppData\\Roaming\\Vantora\\VtClient\\f", false, std::nullopt,
                  false },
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

    // Only the payload file is written; the root is left unmade, so create_folders must make the
    // folders above it too.
    void SetUp() override { tree::put(source, "payload"); }
};

TEST_F(TargetTreeWrites, FoldersAboveAndBelowTheRootAreMade)
{
    TargetTree target(root);
    target.create_folders(join(root, "a", "b"));
    target.create_folders(join(root, "a", "b")); // again: nothing to do, no error

    EXPECT_EQ(platform::examine(join(root, "a", "b")).kind, platform::PathKind::Folder);
}

TEST_F(TargetTreeWrites, ASingleFilePayloadLandsInTheRootUnderItsName)
{
    TargetTree target(root);
    target.create_folders(root);
    // A target ending in a separator names a folder, so the file lands under the source's own
    // name.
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
        // An empty folder means the root itself: the fifth pass, n being 4, writes root\f4.
        const std::string to = join(folder.empty() ? root : join(root, folder), "f" + std::to_string(n++));
        target.create_folders(winpath::folder_of(to));
        target.copy_file(source, to);
    }
    // Folders carry a trailing "/"; each file sits in the folder it was sent to, however often the
    // folders were revisited.
    EXPECT_EQ(tree::entries(root),
              (std::set<std::string>{ "a/", "a/b/", "c/", "a/f0", "a/b/f1", "c/f2", "a/f3", "f4", "a/b/f5" }));
}

TEST_F(TargetTreeWrites, AFileInTheWayOfAFolderIsAnErrorNamingIt)
{
    // The file is put before the TargetTree exists, so it stands where create_folders wants a
    // folder.
    tree::put(join(root, "file"), "old");
    TargetTree target(root);
    try {
        target.create_folders(join(root, "file", "below"));
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        // The message is compared with the host form of the blocking file's path.
        EXPECT_THAT(e.what(), HasSubstr(platform::host_path(join(root, "file"))));
    }
    // The refusal leaves the file's bytes as they were.
    EXPECT_EQ(tree::get(join(root, "file")), "old");
}

TEST_F(TargetTreeWrites, NothingIsWrittenOutsideTheRoot)
{
    tree::make_folder(root);
    // A sibling sharing the root's text, a climb out with "..", and the root's parent.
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
            // Called a second time only to read the message; the throw itself was checked above.
            target.copy_file(source, path);
        } catch (const platform::Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(platform::host_path(path)));
        }
    }
    // Nothing the refused calls asked for was made, not even the sibling folder VtClient2.
    EXPECT_EQ(tree::entries(join(tmp.path(), "Vantora")), (std::set<std::string>{ "VtClient/" }));
}

// --- Links at or below the root are replaced, never followed.

enum class Leads { ToAnOutsideFile, ToNothing, ToTheOutsideFolder };

/// A link in the old client folder, then the worker's calls. Paths are relative to the root; the source is a
/// read-only file "f.txt" beside the root, so that a write or a mode change through a link shows outside.
struct LinkRow {
    const char* name;
    // Which kind of link is made at the row's place.
    Leads leads;
    std::string link; ///< where the link sits; empty: the root itself
    std::vector<std::string> folders; ///< made first with create_folders; empty: none
    std::string to; ///< "\\" alone: the root followed by a separator
    std::string landed; ///< where the payload's bytes must be
};

void PrintTo(const LinkRow& row, std::ostream* os)
{
    *os << row.name;
}

/// What a folder holds: every entry with its bytes and permissions.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const std::string& entry : tree::entries(folder)) {
        const std::string path = join(folder, entry);
        // Permissions are recorded so a mode change passed through a link shows as a difference,
        // not only a change of bytes.
        const auto perms = static_cast<unsigned>(fs::status(tree::host(path)).permissions());
        // Folders get only their permissions, as they have no bytes to read.
        out[entry] = std::to_string(perms) + ":" + (entry.back() == '/' ? "" : tree::get(path));
    }
    return out;
}

class LinkInTheTarget : public testing::TestWithParam<LinkRow>
{
};

TEST_P(LinkInTheTarget, IsReplacedAndWhatItLeadsToStaysAsItWas)
{
    const LinkRow& row = GetParam();
    TempDir tmp;
    const std::string root = join(tmp.path(), "Vantora", "VtClient");
    const std::string outside = join(tmp.path(), "outside");
    const std::string source = join(tmp.path(), "payload", "f.txt");
    tree::put(join(outside, "keep.txt"), "keep");
    tree::put(source, "payload");
    // The source is read-only, so a copy that carries its mode through a link would change the
    // outside file's permissions.
    fs::permissions(tree::host(source), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // With an empty link the root itself becomes the link, so only its parent is made as a real
    // folder.
    tree::make_folder(row.link.empty() ? winpath::folder_of(root) : root);
    const std::string link = row.link.empty() ? root : join(root, row.link);
    try {
        switch (row.leads) {
        case Leads::ToAnOutsideFile:
            fs::create_symlink(tree::host(join(outside, "keep.txt")), tree::host(link));
            break;
        case Leads::ToNothing:
            fs::create_symlink(tree::host(join(outside, "none.txt")), tree::host(link));
            break;
        case Leads::ToTheOutsideFolder:
            fs::create_directory_symlink(tree::host(outside), tree::host(link));
            break;
        }
    } catch (const fs::filesystem_error& e) {
        GTEST_SKIP() << "this host cannot make links here: " << e.what();
    }
    // Taken after the link exists, so only the worker's calls can change what is compared.
    const auto before = snapshot(outside);

    TargetTree target(root);
    for (const std::string& folder : row.folders) {
        target.create_folders(folder.empty() ? root : join(root, folder));
    }
    // The row's "\\" stands for the root followed by a separator.
    target.copy_file(source, row.to == "\\" ? root + "\\" : join(root, row.to));

    EXPECT_EQ(snapshot(outside), before);
    // A write through the dangling link would have made this file outside.
    EXPECT_FALSE(tree::exists(join(outside, "none.txt")));
    const std::string landed = join(root, row.landed);
    EXPECT_EQ(tree::get(landed), "payload");
    // Walks from the landed file up through each folder to the root, none of which may still be a
    // link; for bin\keep.txt it checks the file, bin and the root, stopping once the path is
    // shorter than the root.
    for (std::string at = landed; at.size() >= root.size(); at = winpath::folder_of(at)) {
        EXPECT_FALSE(fs::is_symlink(tree::host(at))) << at;
    }
}

// Shares the name of the outside file, so following the folder link at bin would overwrite
// keep.txt.
const std::string bin_file = join("bin", "keep.txt");
const std::string deeper = join("bin", "deeper");

// In "TheRootItself" the root is the link, and keep.txt again matches the outside file's name.
INSTANTIATE_TEST_SUITE_P(
    Worker, LinkInTheTarget,
    testing::Values(
        LinkRow{ "FileLinkAtTheFilesPlace", Leads::ToAnOutsideFile, "f.txt", {}, "f.txt", "f.txt" },
        LinkRow{ "DanglingLinkAtTheFilesPlace", Leads::ToNothing, "f.txt", {}, "f.txt", "f.txt" },
        LinkRow{ "FolderLinkAtTheFilesPlace", Leads::ToTheOutsideFolder, "f.txt", {}, "f.txt", "f.txt" },
        LinkRow{ "FileLinkWhereASingleFileLands", Leads::ToAnOutsideFile, "f.txt", {}, "\\", "f.txt" },
        LinkRow{ "FolderLinkOnTheWay", Leads::ToTheOutsideFolder, "bin", { "bin" }, bin_file, bin_file },
        LinkRow{ "FolderLinkOnTheWayNoFolderMadeFirst", Leads::ToTheOutsideFolder, "bin", {}, bin_file, bin_file },
        LinkRow{ "FolderLinkAboveAFolderToMake",
                 Leads::ToTheOutsideFolder,
                 "bin",
                 { deeper },
                 join(deeper, "f.txt"),
                 join(deeper, "f.txt") },
        LinkRow{ "TheRootItself", Leads::ToTheOutsideFolder, "", { "" }, "keep.txt", "keep.txt" }),
    [](const testing::TestParamInfo<LinkRow>& info) { return std::string(info.param.name); });

} // namespace
