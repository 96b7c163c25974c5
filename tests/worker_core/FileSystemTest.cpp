/*
 * Checks the platform file-system calls against real files in a fresh scratch folder per test.
 * Fixtures are built with the tree helpers, which take the same Windows-form paths as the platform
 * calls; tree::host converts a path wherever std::filesystem itself must touch it. Table-driven
 * suites keep one row per case, and each row prints by its name so a failing case shows as such.
 * Errors that must name a path are checked against that path's host form, and copies are made
 * through a TargetTree rooted at the target folder, as an install makes them.
 */
#include "platform/FileSystem.h"

#include "TestSupport.h"
#include "Tree.h"
#include "platform/Entry.h"
#include "platform/Error.h"
#include "platform/TargetTree.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
using winpath::join;

namespace
{

// Only the owner-write bit is looked at, so a file that keeps group or other write counts as
// read-only.
bool read_only(const std::string& path)
{
    return (fs::status(tree::host(path)).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Removes every write bit, which makes read_only above report true.
void make_read_only(const std::string& path)
{
    fs::permissions(tree::host(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

/// Runs `call`, expecting a platform::Error whose text names `path`.
void expect_error_naming(const std::function<void()>& call, const std::string& path)
{
    try {
        // Reaching the next line means the call returned normally; ADD_FAILURE is non-fatal, so
        // the test goes on.
        call();
        ADD_FAILURE() << "no error for " << path;
    } catch (const platform::Error& e) {
        // Matches the host form from platform::host_path, not the Windows-form path the test
        // built, because that is the form the error text is expected to carry.
        EXPECT_THAT(e.what(), HasSubstr(platform::host_path(path)));
    }
}

// One kind_or_none case: a name for the printed test id, a builder that makes the fixture and
// returns the path to ask about, and the kind expected.
struct KindRow {
    const char* name;
    /// Builds the fixture under the scratch folder and returns the path to ask about.
    std::function<std::string(const std::string& root)> make;
    platform::PathKind expected;
};

// Lets gtest print a row by its name instead of dumping the bytes of a struct that holds a
// std::function.
void PrintTo(const KindRow& row, std::ostream* os)
{
    *os << row.name;
}

class KindOrNone : public testing::TestWithParam<KindRow>
{
};

TEST_P(KindOrNone, FollowsLinksAndTakesWhatCannotBeLookedAtForNothing)
{
    TempDir tmp;
    std::string path;
    // Making links can need a right the host does not grant, so a filesystem_error while building
    // the fixture skips the case instead of failing it.
    try {
        path = GetParam().make(tmp.path());
    } catch (const fs::filesystem_error& e) {
        GTEST_SKIP() << "this host cannot make the fixture: " << e.what();
    }
    EXPECT_EQ(platform::kind_or_none(path), GetParam().expected);
}

// Also serves the LinkToFile row, which needs a real file to point at.
std::string file_at(const std::string& root)
{
    tree::put(join(root, "f.txt"));
    return join(root, "f.txt");
}

// A path with a trailing line end must count as nothing rather than as the folder before it, and
// both a dangling link and a link to itself give None, so any link whose end cannot be reached is
// treated as nothing.
INSTANTIATE_TEST_SUITE_P(
    Worker, KindOrNone,
    testing::Values(
        KindRow{ "File", file_at, platform::PathKind::File },
        KindRow{ "Folder", [](const std::string& root) { return root; }, platform::PathKind::Folder },
        KindRow{ "Nothing", [](const std::string& root) { return join(root, "none"); }, platform::PathKind::None },
        KindRow{ "TrailingLineEnd", [](const std::string& root) { return root + "\n"; }, platform::PathKind::None },
        KindRow{ "LinkToFile",
                 [](const std::string& root) {
                     // The link's target is written in host form, because create_symlink stores it
                     // as given.
                     fs::create_symlink(tree::host(file_at(root)), tree::host(join(root, "l")));
                     return join(root, "l");
                 },
                 platform::PathKind::File },
        KindRow{ "LinkToFolder",
                 [](const std::string& root) {
                     tree::make_folder(join(root, "d"));
                     // A folder link is made with create_directory_symlink, since Windows records
                     // whether a link leads to a folder.
                     fs::create_directory_symlink(tree::host(join(root, "d")), tree::host(join(root, "l")));
                     return join(root, "l");
                 },
                 platform::PathKind::Folder },
        KindRow{ "DanglingLink",
                 [](const std::string& root) {
                     // "gone" is never created, so the link exists but leads nowhere.
                     fs::create_symlink(tree::host(join(root, "gone")), tree::host(join(root, "l")));
                     return join(root, "l");
                 },
                 platform::PathKind::None },
        // examine() throws here: the system cannot say what the link leads to.
        KindRow{ "LinkToItself",
                 [](const std::string& root) {
                     // The relative target "l" resolves against the link's own folder, so
                     // following the link returns to itself.
                     fs::create_symlink("l", tree::host(join(root, "l")));
                     return join(root, "l");
                 },
                 platform::PathKind::None }),
    [](const testing::TestParamInfo<KindRow>& info) { return std::string(info.param.name); });

TEST(ListFolder, GivesEveryEntryButDotAndDotDot)
{
    TempDir tmp;
    // A leading-dot name must be listed like any other; the name with CJK characters and a blank
    // must come back exactly as written.
    tree::put(join(tmp.path(), ".hidden"));
    tree::put(join(tmp.path(), "渲染 农场.txt"));
    tree::make_folder(join(tmp.path(), "sub"));

    // Unordered because listing order depends on the file system; the exact set also proves that
    // "." and ".." are left out.
    EXPECT_THAT(platform::list_folder(tmp.path()), UnorderedElementsAre(".hidden", "渲染 农场.txt", "sub"));
}

TEST(ListFolder, MissingFolderIsAnErrorNamingIt)
{
    TempDir tmp;
    const std::string missing = join(tmp.path(), "missing");
    expect_error_naming([&] { platform::list_folder(missing); }, missing);
}

TEST(CreateFolders, MakesEveryMissingLevelAndAcceptsAnExistingFolder)
{
    TempDir tmp;
    const std::string deep = join(tmp.path(), "a b", "中文", "c");

    platform::create_folders(deep);
    // The second call finds every level already there and must succeed without a change.
    platform::create_folders(deep);

    EXPECT_EQ(platform::examine(deep).kind, platform::PathKind::Folder);
}

TEST(CreateFolders, FileInTheWayIsAnError)
{
    TempDir tmp;
    tree::put(join(tmp.path(), "file"));
    // A file counts as being in the way both when it is the folder asked for and when it would
    // have to be a parent level.
    EXPECT_THROW(platform::create_folders(join(tmp.path(), "file")), platform::Error);
    EXPECT_THROW(platform::create_folders(join(tmp.path(), "file", "below")), platform::Error);
}

// The size field doubles as a selector: kNoFile and kFolder are sizes no real row writes.
struct SmallFileRow {
    const char* name;
    std::size_t size; ///< of the file; none is made for kNoFile, a folder for kFolder
    bool read;
};

// Rows test 0, 10, exactly 1000, 1001 and 100000 bytes against this limit.
constexpr std::size_t kLimit = 1000;
// Both sentinels sit at the top of size_t's range, far beyond any size a row writes.
constexpr std::size_t kNoFile = std::size_t(-1);
constexpr std::size_t kFolder = std::size_t(-2);

void PrintTo(const SmallFileRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReadSmallFile : public testing::TestWithParam<SmallFileRow>
{
};

TEST_P(ReadSmallFile, GivesTheWholeFileOrAnErrorNamingIt)
{
    TempDir tmp;
    const std::string path = join(tmp.path(), "tmp.txt");
    if (GetParam().size == kFolder) {
        tree::make_folder(path);
    } else if (GetParam().size != kNoFile) {
        std::string bytes(GetParam().size, 'x');
        if (!bytes.empty()) {
            // A trailing line end means a reader that stopped at or dropped a line end would not
            // match what tree::get reads back.
            bytes.back() = '\n';
        }
        tree::put(path, bytes);
    }

    if (GetParam().read) {
        // The expected bytes are read back independently with tree::get, which also covers the
        // empty file.
        EXPECT_EQ(platform::read_small_file(path, kLimit), tree::get(path));
    } else {
        expect_error_naming([&] { platform::read_small_file(path, kLimit); }, path);
    }
}

// AtTheLimit is read and OneByteOver is refused, so the limit is inclusive: a file of exactly
// kLimit bytes is returned whole.
INSTANTIATE_TEST_SUITE_P(Worker, ReadSmallFile,
                         testing::Values(SmallFileRow{ "Empty", 0, true }, SmallFileRow{ "Short", 10, true },
                                         SmallFileRow{ "AtTheLimit", kLimit, true },
                                         SmallFileRow{ "OneByteOver", kLimit + 1, false },
                                         SmallFileRow{ "FarOver", 100 * kLimit, false },
                                         SmallFileRow{ "Missing", kNoFile, false },
                                         SmallFileRow{ "Folder", kFolder, false }),
                         [](const testing::TestParamInfo<SmallFileRow>& info) { return std::string(info.param.name); });

TEST(SurveyTree, TakesEveryFolderOnceAndGoesThroughNoLink)
{
    TempDir tmp;
    const std::string top = join(tmp.path(), "VtClient");
    const std::vector<std::string> folders{ top, join(top, "a"), join(top, "a", "b"), join(top, "c") };
    for (const std::string& folder : folders) {
        // One file in each folder, which also creates every level.
        tree::put(join(folder, "f.txt"));
    }
    tree::put(join(tmp.path(), "outside", "o.txt"));
    std::error_code ec;
    // The link leads from inside the tree to a folder outside it; the error_code overload lets a
    // host that cannot make links run the rest of the test.
    fs::create_directory_symlink(tree::host(join(tmp.path(), "outside")), tree::host(join(top, "link")), ec);

    const platform::TreeSurvey survey = platform::survey_tree(top);

    std::vector<platform::FolderId> expected;
    for (const std::string& folder : folders) {
        // Folders are compared by volume and index from examine, so the match is by identity
        // rather than by path text.
        const platform::Entry entry = platform::examine(folder);
        expected.emplace_back(entry.volume, entry.index);
    }
    // Exactly the four real folders: the linked outside folder is absent, so survey_tree does not
    // go through the link, and a folder listed twice would make five entries and fail.
    EXPECT_THAT(survey.folders, UnorderedElementsAreArray(expected));
    EXPECT_EQ(survey.mount_point, "");
    // A missing top gives an empty survey, not an error.
    EXPECT_TRUE(platform::survey_tree(join(tmp.path(), "missing")).folders.empty());
    if (!ec) {
        // A link given as the top is not followed either.
        EXPECT_TRUE(platform::survey_tree(join(top, "link")).folders.empty()) << "a link goes by itself";
    }
}

/// The copy that installs make: through a TargetTree on the target folder.
class CopyFile : public testing::Test
{
protected:
    TempDir tmp;
    std::string root = join(tmp.path(), "dst");
    // The source sits outside dst, in a folder that tree::put must create; its name mixes CJK
    // characters and a blank.
    std::string source = join(tmp.path(), "src", "源 文件.dll");
    std::string target = join(root, "源 文件.dll");

    void SetUp() override { tree::make_folder(root); }
    // Each copy goes through a new TargetTree rooted at dst, the folder SetUp made.
    void copy(const std::string& from, const std::string& to) { platform::TargetTree(root).copy_file(from, to); }
};

TEST_F(CopyFile, CopiesBytesTimeAndReadOnlyAttribute)
{
    // A little over 3 MiB, filled with a pattern that repeats every 251 bytes, out of step with
    // power-of-two block sizes, so a dropped or repeated block would change the content.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 31 % 251);
    }
    tree::put(source, bytes);
    // Four hundred days back, so a copy stamped with the current time differs by far more than any
    // clock rounding.
    const auto old_time = fs::last_write_time(tree::host(source)) - std::chrono::hours(24 * 400);
    fs::last_write_time(tree::host(source), old_time);
    make_read_only(source);

    copy(source, target);

    // EXPECT_TRUE on == keeps a mismatch from printing two 3 MiB strings.
    EXPECT_TRUE(tree::get(target) == bytes);
    EXPECT_EQ(fs::last_write_time(tree::host(target)), old_time);
    EXPECT_TRUE(read_only(target));
}

TEST_F(CopyFile, WritableSourceGivesWritableCopy)
{
    // An empty source checks that a zero-byte copy still creates the file.
    tree::put(source, "");
    copy(source, target);
    EXPECT_EQ(tree::get(target), "");
    EXPECT_FALSE(read_only(target));
}

TEST_F(CopyFile, ReplacesALongerAndAReadOnlyTarget)
{
    tree::put(source, "new");
    tree::put(target, "an older and longer content");
    // The target is longer than the source and read-only, so the copy must both shorten the
    // content and get past the read-only mark; the result then takes the source's writable state.
    make_read_only(target);

    copy(source, target);

    EXPECT_EQ(tree::get(target), "new");
    EXPECT_FALSE(read_only(target));
}

TEST_F(CopyFile, TargetNamingAFolderCopiesIntoIt)
{
    tree::put(source, "x");
    // With the folder itself as target, the file lands inside it under the source's name.
    copy(source, root);
    EXPECT_EQ(tree::get(target), "x");
}

TEST_F(CopyFile, FileOntoItselfKeepsItsContent)
{
    tree::put(target, "precious");
    // Throwing is allowed here; the test only requires that the content survives whether or not
    // copy_file throws.
    try {
        copy(target, target);
    } catch (const platform::Error&) {
    }
    EXPECT_EQ(tree::get(target), "precious");
}

TEST_F(CopyFile, MissingSourceOrTargetFolderIsAnErrorNamingThePath)
{
    // A missing source is named in the error, and no empty target is left behind.
    expect_error_naming([&] { copy(source, target); }, source);
    EXPECT_FALSE(tree::exists(target));
    tree::put(source, "x");
    const std::string nowhere = join(root, "no", "such", "f");
    expect_error_naming([&] { copy(source, nowhere); }, nowhere);
    // copy_file creates no missing target folders, and its error names the full target path.
    EXPECT_FALSE(tree::exists(join(root, "no")));
}

} // namespace
