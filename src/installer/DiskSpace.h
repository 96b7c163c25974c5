#pragma once

#include <string>

/// Free space of the volume that holds `folder`, in gigabytes (1024^3 bytes). A folder that names
/// nothing, or that cannot be looked at, stands for the current working folder. On Windows a failing query gives 0;
/// elsewhere the failure throws platform::Error.
double getLocalSpace(const std::string& folder);

/// The space line of the custom-path page, UTF-8: "所需空间：" with `required_kb` in whole megabytes, "MB   可用空间："
/// and `free_gb` with two decimals, rounded, then "GB". The same on every host and in every locale.
std::string space_line(int required_kb, double free_gb);

/// Total size of every file below `dir_path`, in kilobytes. Links to folders are not descended
/// into, unreadable folders are passed over; a path that names nothing gives 0. A file whose size
/// cannot be read throws platform::Error.
double get_dir_size(const std::string& dir_path);
