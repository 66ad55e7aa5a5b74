// Turns shader text into microcode, for the demo title and for tests. One instruction a line; ';' starts a comment.
//
//   vfetch r1.xyz1, r0.x, vf95, float3, stride=6    ; r0.x is the index; the guest feeds stream n through vf(95-n)
//   vfetch_mini r2, byte4, offset=3                 ; also: signed, integer, nozero, rounded, exp=N
//   tfetch2d r0.xy_w, r0.xy, tf1, offset_x=0.5      ; tfetch3d, tfetchcube; texels, bias=N, filter=point|linear
//   dp4 oPos.x, r1, c0                              ; exports: oPos, oPts, o0-o15; oC0-oC3, oDepth
//   mad_sat r3.xy, -r1.zw, |r2|, c[a0+4].x          ; a short swizzle repeats its last letter
//   + rcp r3.w, c[a0+4].x                           ; a scalar operation issued with the line above
//   mova r2.x
//   killgt c0.x, r0.w
//   if !b3 ... else ... endif                       ; on lines of their own, not nested
//   ret                                             ; ends the program early, within an if
//
// A pixel shader finds interpolator n in register n. The operations and vertex formats are those of microcode.h.
#pragma once

#include <rex/graphics/xenos.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace rex::graphics {

/// The program as it lies in guest memory, in big-endian words. Throws std::invalid_argument, naming the line.
[[nodiscard]] std::vector<uint32_t> Assemble(xenos::ShaderType type, std::string_view text);

}  // namespace rex::graphics
