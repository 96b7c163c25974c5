#pragma once

#include <string>

// The file copy that platform::copy_file and TargetTree share on Windows.
namespace platform::win32
{

/// CopyFileW of `from` to `to`, then the source's access and modification times and its attributes on the copy;
/// a read-only file at `to` is replaced. With `into_folder`, a folder at `to` takes the copy under the source's
/// own name. CopyFileW removes what it wrote when it fails.
void copy_with_attributes(const std::string& from, const std::string& to, bool into_folder);

} // namespace platform::win32
