// The host functions that stand at the addresses of the game's Direct3D library.
#include <rex/ppc/function_map.h>

#include "lumabridge/src/capture/hooks.h"

namespace lumabridge::hooks {
namespace {

// HooksOn is asked once, before the original runs, so an enter is matched by its leave even if the
// hooks are switched during the call. The leave sees the context as the original left it.
void Wrap(D3DCall call, const rex::runtime::Replacement& replacement, PPCContext& context, uint8_t* base) {
  if (!HooksOn()) return replacement.CallOriginal(context, base);
  OnD3DCallEnter(call, context, base);
  replacement.CallOriginal(context, base);
  OnD3DCallLeave(call, context, base);
}

// The function is declared first because the Replacement object takes it before its body is
// defined, and the body in turn needs that object to reach the original. The name does double duty
// as the D3DCall enumerator, so an entry without one does not compile.
#define LUMABRIDGE_WRAP(name, address)                        \
  GuestFunction name;                                         \
  rex::runtime::Replacement name##Replacement(address, name); \
  void name(PPCContext& context, uint8_t* base) { Wrap(D3DCall::name, name##Replacement, context, base); }

// Each address must be the entry point of the function that the name stands for, since a wrong
// pairing still compiles. KickSegment and NewSegment belong here although other calls make them:
// the tracker has to see such a nested switch to read a call's packets on both sides of it.
LUMABRIDGE_WRAP(DrawIndexedVertices, 0x826BE968)
LUMABRIDGE_WRAP(DrawVertices, 0x826BE578)
LUMABRIDGE_WRAP(DrawVerticesUP, 0x826BE000)
LUMABRIDGE_WRAP(BeginVertices, 0x826BDB68)
LUMABRIDGE_WRAP(BeginIndexedVertices, 0x826BE048)
LUMABRIDGE_WRAP(SetRenderTarget, 0x826B7958)
LUMABRIDGE_WRAP(SetDepthStencilSurface, 0x826B7CA0)
LUMABRIDGE_WRAP(Clear, 0x826BDAA8)
LUMABRIDGE_WRAP(ClearF, 0x826BD980)
LUMABRIDGE_WRAP(Resolve, 0x826B8700)
LUMABRIDGE_WRAP(BeginTiling, 0x826C6DE0)
LUMABRIDGE_WRAP(EndTiling, 0x826C7270)
LUMABRIDGE_WRAP(SetPredication, 0x826C6C70)
LUMABRIDGE_WRAP(SetViewport, 0x826B7828)
LUMABRIDGE_WRAP(SetScissorRect, 0x826B6FF8)
LUMABRIDGE_WRAP(SetVertexShader, 0x826C0E78)
LUMABRIDGE_WRAP(SetPixelShader, 0x826C0BC0)
LUMABRIDGE_WRAP(SetVertexDeclaration, 0x826C1048)
LUMABRIDGE_WRAP(SetStreamSource, 0x826B70F0)
LUMABRIDGE_WRAP(SetIndices, 0x826B7210)
LUMABRIDGE_WRAP(SetTexture, 0x826B48B8)
LUMABRIDGE_WRAP(SetVertexShaderConstantF, 0x826C0840)
LUMABRIDGE_WRAP(SetPixelShaderConstantF, 0x826C0920)
LUMABRIDGE_WRAP(VertexBufferLock, 0x826B1D70)
LUMABRIDGE_WRAP(VertexBufferUnlock, 0x826B1DC0)
LUMABRIDGE_WRAP(IndexBufferLock, 0x826B1E80)
LUMABRIDGE_WRAP(IndexBufferUnlock, 0x826B1EC8)
LUMABRIDGE_WRAP(TextureUnlock, 0x826B2948)
LUMABRIDGE_WRAP(TextureLock, 0x826B3B10)
LUMABRIDGE_WRAP(FlushCpuRange, 0x826C97C0)
LUMABRIDGE_WRAP(KickSegment, 0x826C9008)
LUMABRIDGE_WRAP(NewSegment, 0x826C8D28)
LUMABRIDGE_WRAP(SetShaderGPRAllocation, 0x826C11D8)
LUMABRIDGE_WRAP(QueryIssue, 0x826B9950)
LUMABRIDGE_WRAP(QueryGetData, 0x826B9BD8)
LUMABRIDGE_WRAP(Swap, 0x826C6170)
LUMABRIDGE_WRAP(Present, 0x826C6660)

#undef LUMABRIDGE_WRAP

}  // namespace
}  // namespace lumabridge::hooks
