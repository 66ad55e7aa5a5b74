#pragma once

#include <string_view>

// For names that come from archives, images and other people's files.
namespace base {

// Whether the text can be one element of a Windows path and will name exactly that: not "." or "..", not a device,
// with no reserved character and no final blank or dot.
bool WindowsAcceptsName(std::string_view name);

// Whether a relative path with '/' or '\' between its elements stays inside the folder that it is joined to: it is not
// absolute, names no drive or stream, and has no ".." element.
bool StaysInsideFolder(std::string_view relativePath);

}  // namespace base
