#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform
{

/// Writes below one folder, the root, without following any link at or below it: a link met where a folder or a
/// file is to be written is removed and replaced by a real folder or file. Links above the root are followed.
/// Paths are Windows-form text; failures throw platform::Error with the system's description and the path.
/// One object serves one thread.
///
/// How firmly that holds differs by host:
/// - POSIX: each folder is opened once, without following a link, and what lies in it is made and written
///   through that open folder. The folder last written to stays open between calls, so files of one folder in
///   a row cost no walk from the root, and a link put in the place of an open folder changes nothing.
/// - Windows: the Win32 calls make folders and files by path only (through an open folder only the native
///   NtCreateFile could). So each folder on the way is checked by path, a link or junction there replaced by a
///   real folder, and then used by path; the folders checked for one file are not checked again for the next
///   file of the same folder. A link that another program puts in a folder's place after its check is
///   followed. The installer writes only where its own user may, so only a program of that user can do so,
///   and such a program can write those files itself.
class TargetTree
{
public:
    explicit TargetTree(std::string root);
    ~TargetTree();
    TargetTree(const TargetTree&) = delete;
    TargetTree& operator=(const TargetTree&) = delete;

    /// Creates `folder` (the root or a folder below it) and every missing folder between, never through a link.
    /// Missing folders above the root are made as well.
    void create_folders(const std::string& folder);

    /// Copies the bytes of `from` to `to`, at or below the root, then gives the copy the source's access and
    /// modification times and its read-only attribute. A file at `to` is replaced, a read-only one included; an
    /// existing real folder `to`, or a `to` ending in a separator, takes the file under its own name. A link at `to`
    /// or on the way is replaced, never followed. A failed copy leaves no cut-short or empty file at `to`.
    void copy_file(const std::string& from, const std::string& to);

    /// Where a path lies below a root: the names that lead there from the root.
    struct Place {
        std::vector<std::string> names;
        bool names_folder = false; ///< the path ended with a separator
    };

    /// Splits `path` into the names below `root`, both made absolute and normalised first. Throws
    /// platform::Error naming the path when it lies outside the root or holds a NUL character, which
    /// would cut a name short on the way to the system.
    static Place place(const std::string& root, const std::string& path, bool ignore_case);

private:
    /// The path made absolute and normalised.
    static std::string absolute(const std::string& path);
    /// place() for a root that is absolute and normalised already.
    static Place place_below(const std::string& base, const std::string& path, bool ignore_case);

    struct Handles;
    std::string m_root; ///< absolute and normalised
    std::unique_ptr<Handles> m_handles;
};

} // namespace platform
