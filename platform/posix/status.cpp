/*
 * Maps errno values to the questions and failures that callers share.
 */
#include "platform/status.h"

#include <cerrno>
#include <system_error>

namespace platform {

// Call it before anything else can change errno.
Status Status::LastError() { return errno != 0 ? Status(errno) : IoError(); }

Status Status::IoError() { return Status(EIO); }

Status Status::EndOfFile() { return Status(ENODATA); }

Status Status::InvalidName() { return Status(EINVAL); }

// ENOTDIR means that a file stands where the path needs a folder.
bool Status::NotFound() const { return code_ == ENOENT || code_ == ENOTDIR; }

bool Status::AlreadyExists() const { return code_ == EEXIST; }

bool Status::InUse() const { return code_ == EACCES || code_ == EPERM || code_ == EBUSY || code_ == ETXTBSY; }

std::string Status::Message() const { return std::generic_category().message(code_); }

}  // namespace platform
