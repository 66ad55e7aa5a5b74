#pragma once

#include <cstdint>
#include <string>

#include "lumabridge/src/capture/guest_call.h"
#include "lumabridge/src/profile.h"

// The wording of a dumped call. Whatever the profile gives no offset for, or a null argument points at, is left out.
namespace lumabridge::trace {

// The call's name and arguments, with what they point at.
[[nodiscard]] std::string DescribeCall(const GuestCall& call, const uint8_t* base, const Profile& profile);

// What the device is about to draw with.
[[nodiscard]] std::string DescribeDrawState(uint32_t device, const uint8_t* base, const Profile& profile);

}  // namespace lumabridge::trace
