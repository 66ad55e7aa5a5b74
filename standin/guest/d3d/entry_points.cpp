/*
 * Makes the library's C++ bodies callable at the guest addresses that Function lists. A wrapper
 * for each body builds a Call from the guest context and memory base, runs the body and stores its
 * result, if there is one. The table pairs each address with its wrapper, and LibraryFunctions
 * hands it out.
 */
#include "standin/guest/d3d/entry_points.h"

#include "standin/guest/d3d/library.h"

namespace guest::d3d {
namespace {

// Gives a library function the shape of generated code: its result goes to r3.
template <auto kBody>
void Generated(PPCContext& ctx, uint8_t* base) {
  Call call(ctx, base);
  // Decided at compile time, since a void body has no value that could be assigned. For such a
  // body r3 is not written here.
  if constexpr (std::is_void_v<decltype(kBody(call))>) {
    kBody(call);
  } else {
    ctx.r3.u64 = kBody(call);
  }
}

// The one name picks both the address and the body, so the enumerator and the function in
// `library` must be spelled alike.
#define GUEST_D3D_FUNCTION(name) \
  rex::GuestFunctionEntry { static_cast<uint32_t>(Function::name), Generated<library::name> }

// Nothing checks this table against the enum: a function added there compiles without an entry
// here, but its address is then missing from the table.
constexpr rex::GuestFunctionEntry kFunctions[] = {
    GUEST_D3D_FUNCTION(DrawIndexedVertices),
    GUEST_D3D_FUNCTION(DrawVertices),
    GUEST_D3D_FUNCTION(DrawVerticesUP),
    GUEST_D3D_FUNCTION(BeginVertices),
    GUEST_D3D_FUNCTION(BeginIndexedVertices),
    GUEST_D3D_FUNCTION(SetRenderTarget),
    GUEST_D3D_FUNCTION(SetDepthStencilSurface),
    GUEST_D3D_FUNCTION(Clear),
    GUEST_D3D_FUNCTION(ClearF),
    GUEST_D3D_FUNCTION(Resolve),
    GUEST_D3D_FUNCTION(BeginTiling),
    GUEST_D3D_FUNCTION(EndTiling),
    GUEST_D3D_FUNCTION(SetPredication),
    GUEST_D3D_FUNCTION(SetViewport),
    GUEST_D3D_FUNCTION(SetScissorRect),
    GUEST_D3D_FUNCTION(SetVertexShader),
    GUEST_D3D_FUNCTION(SetPixelShader),
    GUEST_D3D_FUNCTION(SetVertexDeclaration),
    GUEST_D3D_FUNCTION(SetStreamSource),
    GUEST_D3D_FUNCTION(SetIndices),
    GUEST_D3D_FUNCTION(SetTexture),
    GUEST_D3D_FUNCTION(SetVertexShaderConstantF),
    GUEST_D3D_FUNCTION(SetPixelShaderConstantF),
    GUEST_D3D_FUNCTION(VertexBufferLock),
    GUEST_D3D_FUNCTION(VertexBufferUnlock),
    GUEST_D3D_FUNCTION(IndexBufferLock),
    GUEST_D3D_FUNCTION(IndexBufferUnlock),
    GUEST_D3D_FUNCTION(TextureUnlock),
    GUEST_D3D_FUNCTION(TextureLock),
    GUEST_D3D_FUNCTION(FlushCpuRange),
    GUEST_D3D_FUNCTION(KickSegment),
    GUEST_D3D_FUNCTION(NewSegment),
    GUEST_D3D_FUNCTION(SetShaderGPRAllocation),
    GUEST_D3D_FUNCTION(QueryIssue),
    GUEST_D3D_FUNCTION(QueryGetData),
    GUEST_D3D_FUNCTION(Swap),
    GUEST_D3D_FUNCTION(Present),
    GUEST_D3D_FUNCTION(PollGpu),
};

#undef GUEST_D3D_FUNCTION

}  // namespace

std::span<const rex::GuestFunctionEntry> LibraryFunctions() { return kFunctions; }

}  // namespace guest::d3d
