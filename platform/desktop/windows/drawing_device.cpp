/*
 * Draws ImGui frames into an SDL window through Direct3D 11 and can read the picture back.
 * `Create` makes only the device; `MakeSwapChain` must succeed before `Resize`, `Present` or
 * `ReadBackBuffer`, which use the swap chain unchecked. A frame goes through `NewImGuiFrame`,
 * `Clear`, which binds the render target, `RenderImGui` and `Present`. The render target view
 * refers to the swap chain's buffer, so it is dropped before the buffers change and made again
 * afterwards; `CanDraw` tells whether there is one.
 */
#include "platform/desktop/drawing_device.h"

#include <d3d11.h>
#include <dxgi1_2.h>
#include <imgui.h>
#include <imgui_impl_dx11.h>
#include <imgui_impl_sdl3.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/desktop/windows/window_handle.h"
#include "platform/windows/win32.h"

namespace platform {

using Microsoft::WRL::ComPtr;

namespace {

constexpr DXGI_FORMAT kFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr UINT kBytesPerPixel = 4;

Status Checked(HRESULT result) { return FAILED(result) ? Status(result) : Status(); }

}  // namespace

// Released from the last to the first.
struct DrawingDevice::State {
  SDL_Window* window = nullptr;
  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<IDXGISwapChain1> swapChain;
  ComPtr<ID3D11RenderTargetView> renderTarget;

  HRESULT CreateDevice(D3D_DRIVER_TYPE driver) {
    constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    // The runtime takes the first level of the list that the driver supports, so the order is from
    // best to least.
    return D3D11CreateDevice(nullptr, driver, nullptr, 0, kLevels, std::size(kLevels), D3D11_SDK_VERSION, &device,
                             nullptr, &context);
  }

  ComPtr<IDXGIAdapter> Adapter() const {
    ComPtr<IDXGIDevice> dxgiDevice;
    ComPtr<IDXGIAdapter> adapter;
    if (SUCCEEDED(device.As(&dxgiDevice))) dxgiDevice->GetAdapter(&adapter);
    return adapter;
  }

  ComPtr<ID3D11Texture2D> BackBuffer() const {
    ComPtr<ID3D11Texture2D> buffer;
    swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer));
    return buffer;
  }

  void MakeRenderTarget() {
    if (const auto buffer = BackBuffer()) device->CreateRenderTargetView(buffer.Get(), nullptr, &renderTarget);
  }

  // The buffers can be resized or freed only once nothing refers to them, the context included.
  void DropRenderTarget() {
    renderTarget.Reset();
    context->ClearState();
  }
};

DrawingDevice::DrawingDevice(std::unique_ptr<State> state) : state_(std::move(state)) {}
DrawingDevice::DrawingDevice(DrawingDevice&&) noexcept = default;
DrawingDevice& DrawingDevice::operator=(DrawingDevice&&) noexcept = default;
DrawingDevice::~DrawingDevice() = default;

Result<DrawingDevice> DrawingDevice::Create(SDL_Window* window) {
  auto state = std::make_unique<State>();
  state->window = window;
  HRESULT result = state->CreateDevice(D3D_DRIVER_TYPE_HARDWARE);
  // WARP is Direct3D's software renderer, so a machine without a usable graphics driver can still
  // get a device.
  if (FAILED(result)) result = state->CreateDevice(D3D_DRIVER_TYPE_WARP);
  if (FAILED(result)) return Status(result);
  return DrawingDevice(std::move(state));
}

std::string DrawingDevice::Description() const {
  DXGI_ADAPTER_DESC description{};
  if (const auto adapter = state_->Adapter()) adapter->GetDesc(&description);
  char level[32];
  // The level is printed in hexadecimal: 11_0 is 0xB000 and appears as "B000".
  std::snprintf(level, sizeof level, ", feature level %X", static_cast<unsigned>(state_->device->GetFeatureLevel()));
  return win32::Narrow(description.Description) + level;
}

Status DrawingDevice::MakeSwapChain() {
  State& s = *state_;
  // A window takes one flip-model swap chain at a time, and only the flush really frees the old one.
  s.DropRenderTarget();
  s.swapChain.Reset();
  s.context->Flush();

  ComPtr<IDXGIFactory2> factory;
  const auto adapter = s.Adapter();
  // The swap chain has to come from the factory that the device was made with, so it is reached
  // through the device's adapter.
  if (!adapter || FAILED(adapter->GetParent(IID_PPV_ARGS(&factory)))) return Status(E_FAIL);

  const HWND window = win32::WindowHandle(s.window);
  const auto create = [&](DXGI_SCALING scaling, DXGI_SWAP_EFFECT effect) {
    // The flip model needs at least two buffers and no multisampling. Width and height stay 0,
    // which makes DXGI take the window's size.
    const DXGI_SWAP_CHAIN_DESC1 description{.Format = kFormat,
                                            .SampleDesc = {.Count = 1},
                                            .BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                            .BufferCount = 2,
                                            .Scaling = scaling,
                                            .SwapEffect = effect};
    return factory->CreateSwapChainForHwnd(s.device.Get(), window, &description, nullptr, nullptr, &s.swapChain);
  };
  HRESULT result = create(DXGI_SCALING_NONE, DXGI_SWAP_EFFECT_FLIP_DISCARD);
  // Systems that refuse the first pair, such as those before Windows 10, which brought
  // flip-discard, get the older flip effect with stretching.
  if (FAILED(result)) result = create(DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
  // Keeps DXGI from switching to full screen by itself on Alt+Enter.
  factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
  if (SUCCEEDED(result)) s.MakeRenderTarget();
  return Checked(result);
}

bool DrawingDevice::HasSwapChain() const { return state_->swapChain.Get() != nullptr; }

Status DrawingDevice::Resize(int width, int height) {
  state_->DropRenderTarget();
  // The zero count and the unknown format keep what the swap chain has.
  const HRESULT result =
      state_->swapChain->ResizeBuffers(0, static_cast<UINT>(width), static_cast<UINT>(height), DXGI_FORMAT_UNKNOWN, 0);
  state_->MakeRenderTarget();
  return Checked(result);
}

bool DrawingDevice::CanDraw() const { return state_->renderTarget.Get() != nullptr; }

void DrawingDevice::InitImGui() {
  ImGui_ImplSDL3_InitForD3D(state_->window);
  ImGui_ImplDX11_Init(state_->device.Get(), state_->context.Get());
}

void DrawingDevice::ShutdownImGui() {
  ImGui_ImplDX11_Shutdown();
  ImGui_ImplSDL3_Shutdown();
}

void DrawingDevice::NewImGuiFrame() {
  // Only the backends are started here; `ImGui::NewFrame` is left to the caller, after this.
  ImGui_ImplDX11_NewFrame();
  ImGui_ImplSDL3_NewFrame();
}

void DrawingDevice::Clear(std::uint32_t color) {
  const ImVec4 unpacked = ImGui::ColorConvertU32ToFloat4(color);
  const float channels[] = {unpacked.x, unpacked.y, unpacked.z, unpacked.w};
  // A flip-model present unbinds the back buffer, so the target is bound anew for each frame.
  state_->context->OMSetRenderTargets(1, state_->renderTarget.GetAddressOf(), nullptr);
  state_->context->ClearRenderTargetView(state_->renderTarget.Get(), channels);
}

void DrawingDevice::RenderImGui() { ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData()); }

// The raw result is passed on, success codes such as DXGI_STATUS_OCCLUDED included, which
// `Checked` would drop. The 1 waits for the next vertical blank.
Status DrawingDevice::Present() { return Status(state_->swapChain->Present(1, 0)); }

std::optional<Status> DrawingDevice::LossReason(Status presented) const {
  // These two codes say that the device is lost; the device itself then gives the more exact
  // reason.
  if (presented.Code() != DXGI_ERROR_DEVICE_REMOVED && presented.Code() != DXGI_ERROR_DEVICE_RESET) return std::nullopt;
  return Status(state_->device->GetDeviceRemovedReason());
}

// Call it after drawing and before `Present`, since flip-discard doesn't keep a buffer's contents
// once it is presented.
std::optional<RgbaImage> DrawingDevice::ReadBackBuffer() {
  const auto buffer = state_->BackBuffer();
  if (!buffer) return std::nullopt;
  D3D11_TEXTURE2D_DESC description;
  buffer->GetDesc(&description);
  // The CPU reads through a staging copy of the same size and format, as `CopyResource` needs; a
  // staging texture may have no bind flags.
  description.Usage = D3D11_USAGE_STAGING;
  description.BindFlags = description.MiscFlags = 0;
  description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;

  ComPtr<ID3D11Texture2D> staging;
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (FAILED(state_->device->CreateTexture2D(&description, nullptr, &staging))) return std::nullopt;
  state_->context->CopyResource(staging.Get(), buffer.Get());
  if (FAILED(state_->context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return std::nullopt;

  const std::size_t rowBytes = description.Width * kBytesPerPixel;
  RgbaImage image{std::vector<std::uint8_t>(rowBytes * description.Height), static_cast<int>(description.Width),
                  static_cast<int>(description.Height)};
  for (std::size_t row = 0; row < description.Height; ++row) {
    // The driver may pad its rows: at 100 pixels a row holds 400 bytes, yet rows could lie 512
    // apart. So they are copied one at a time into the packed image.
    std::memcpy(&image.pixels[row * rowBytes], static_cast<const char*>(mapped.pData) + row * mapped.RowPitch,
                rowBytes);
  }
  state_->context->Unmap(staging.Get(), 0);
  return image;
}

void* DrawingDevice::CreateTexture(const std::uint8_t* pixels, int width, int height) {
  const D3D11_TEXTURE2D_DESC description{.Width = static_cast<UINT>(width),
                                         .Height = static_cast<UINT>(height),
                                         .MipLevels = 1,
                                         .ArraySize = 1,
                                         .Format = kFormat,
                                         .SampleDesc = {.Count = 1},
                                         .Usage = D3D11_USAGE_IMMUTABLE,
                                         .BindFlags = D3D11_BIND_SHADER_RESOURCE};
  // An immutable texture gets its pixels at creation; they must be RGBA rows without padding.
  const D3D11_SUBRESOURCE_DATA data{.pSysMem = pixels, .SysMemPitch = description.Width * kBytesPerPixel};
  ComPtr<ID3D11Texture2D> texture;
  ID3D11ShaderResourceView* view = nullptr;
  if (SUCCEEDED(state_->device->CreateTexture2D(&description, &data, &texture))) {
    state_->device->CreateShaderResourceView(texture.Get(), nullptr, &view);
  }
  // The view keeps the texture alive after `texture` lets go. The caller owns the view and gives
  // it back through `ReleaseTexture`; null means failure and must not be passed there.
  return view;
}

void DrawingDevice::ReleaseTexture(void* texture) { static_cast<ID3D11ShaderResourceView*>(texture)->Release(); }

}  // namespace platform
