#pragma once

#include <string>

// The file copy of TargetTree on Windows: the Win32 calls that copy one file and its attributes.
namespace platform::win32
{

/// CopyFileW of `from` to `to`, then the source's access and modification times and its attributes on the copy;
/// a read-only file at `to` is replaced, a folder there is an error. CopyFileW removes what it wrote when it fails.
void copy_with_attributes(const std::string& from, const std::string& to);

} // namespace platform::win32
